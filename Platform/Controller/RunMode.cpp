#include "Platform/Controller/RunMode.h"

#include <algorithm>

namespace brantle {

namespace fs = std::filesystem;

namespace {

// Standardised, absolute, with symbolic links resolved as far as the path exists.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

// The value after the first occurrence of `name`, when there is one and it is usable.
std::optional<std::string> usableValueOf(const std::vector<std::string>& arguments, const std::string& name) {
    auto found = std::find(arguments.begin(), arguments.end(), name);
    if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
    const std::string& value = *(found + 1);
    if (value.empty() || value.front() == '-') return std::nullopt;
    return value;
}

bool contains(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

}  // namespace

RunMode parseRunMode(const std::vector<std::string>& arguments, const fs::path& defaultDirectory) {
    RunMode mode;
    mode.isDemo = contains(arguments, "--demo");
    mode.validationArgumentsGiven = contains(arguments, "--validation-target") || contains(arguments, "--data-directory");

    const std::string defaultPath = resolved(defaultDirectory).string();
    const auto target = usableValueOf(arguments, "--validation-target");
    const auto folder = target ? usableValueOf(arguments, "--data-directory") : std::nullopt;
    if (target && folder) {
        mode.validationTarget = *target;
        mode.directory = resolved(*folder);
        const std::string path = mode.directory.string();
        mode.invalidValidation = path == defaultPath || path.rfind(defaultPath + "/", 0) == 0;
    } else {
        mode.directory = defaultDirectory;
        mode.invalidValidation = mode.validationArgumentsGiven;
    }
    return mode;
}

}  // namespace brantle
