#include "Arguments.h"

#include <algorithm>

namespace brantle::cli {

std::optional<std::string> Arguments::option(const std::string& name) {
    auto found = std::find(arguments_.begin(), arguments_.end(), name);
    if (found == arguments_.end()) return std::nullopt;
    if (found + 1 == arguments_.end()) throw UsageError(name + " needs a value");
    std::string value = *(found + 1);
    arguments_.erase(found, found + 2);
    if (std::find(arguments_.begin(), arguments_.end(), name) != arguments_.end()) {
        throw UsageError(name + " is given twice");
    }
    return value;
}

bool Arguments::flag(const std::string& name) {
    auto found = std::find(arguments_.begin(), arguments_.end(), name);
    if (found == arguments_.end()) return false;
    arguments_.erase(found);
    return true;
}

std::optional<std::string> Arguments::positional() {
    auto found = std::find_if(arguments_.begin(), arguments_.end(),
                              [](const std::string& argument) { return argument.rfind("--", 0) != 0; });
    if (found == arguments_.end()) return std::nullopt;
    std::string value = *found;
    arguments_.erase(found);
    return value;
}

void Arguments::expectNothingElse() const {
    if (!arguments_.empty()) throw UsageError("unexpected argument \"" + arguments_.front() + "\"");
}

}  // namespace brantle::cli
