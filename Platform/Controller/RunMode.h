#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brantle {

// How the program was asked to run, read once from the command line.
struct RunMode {
    bool isDemo = false;
    // Either switch of a validation run was given, usable or not.
    bool validationArgumentsGiven = false;
    // The only application recorded in a validation run.
    std::optional<std::string> validationTarget;
    // The data directory: a validation run's own, or the default one as given.
    std::filesystem::path directory;
    // Validation switches were given but cannot be used: nothing may start.
    bool invalidValidation = false;
};

// "--demo"; "--validation-target ID" with "--data-directory DIR", where DIR must lie outside
// the default data directory once links are resolved. Only the first occurrence of each switch
// counts; a value that is empty or begins with "-" is not usable. `arguments` starts with the
// program path.
RunMode parseRunMode(const std::vector<std::string>& arguments, const std::filesystem::path& defaultDirectory);

}  // namespace brantle
