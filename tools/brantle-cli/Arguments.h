#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brantle::cli {

// Bad usage: reported as one line on standard error with exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments of one command, taken option by option. Whatever is left at the end is an
// error, so a misspelt option is never silently ignored.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    // Removes "--name VALUE" and returns VALUE; nothing when the option is absent.
    std::optional<std::string> option(const std::string& name);
    // Removes "--name" and says whether it was there.
    bool flag(const std::string& name);
    // Removes and returns the next argument that is not an option.
    std::optional<std::string> positional();
    // Fails with a usage error naming the first argument nobody asked for.
    void expectNothingElse() const;

private:
    std::vector<std::string> arguments_;
};

}  // namespace brantle::cli
