#include <gtest/gtest.h>

#include "Platform/Controller/RunMode.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;

TEST(RunMode, CommandLineDecidesTheMode) {
    testing::TemporaryFolder folder;
    const fs::path defaultDirectory = folder.path() / "Velloran";
    fs::create_directories(defaultDirectory / "Daily");
    fs::create_directory_symlink(defaultDirectory, folder.path() / "link-to-default");
    const std::string elsewhere = (folder.path() / "validation").string();
    const std::string sibling = (folder.path() / "Velloran-test").string();
    const std::string inside = (defaultDirectory / "Daily").string();
    const std::string viaLink = (folder.path() / "link-to-default").string();

    struct Case {
        std::vector<std::string> arguments;
        bool demo;
        bool invalid;
        std::optional<std::string> target;
    };
    const std::vector<Case> cases = {
        {{}, false, false, std::nullopt},
        {{"--demo"}, true, false, std::nullopt},
        {{"--validation-target", "x.app", "--data-directory", elsewhere}, false, false, "x.app"},
        {{"--data-directory", elsewhere, "--validation-target", "x.app"}, false, false, "x.app"},
        {{"--validation-target", "x.app", "--data-directory", sibling}, false, false, "x.app"},
        {{"--validation-target", "x.app"}, false, true, std::nullopt},
        {{"--data-directory", elsewhere}, false, true, std::nullopt},
        {{"--validation-target", "x.app", "--data-directory"}, false, true, std::nullopt},
        {{"--validation-target", "x.app", "--data-directory", ""}, false, true, std::nullopt},
        {{"--validation-target", "x.app", "--data-directory", "-x"}, false, true, std::nullopt},
        {{"--validation-target", "-x", "--validation-target", "x.app", "--data-directory", elsewhere}, false, true, std::nullopt},
        {{"--validation-target", "x.app", "--data-directory", defaultDirectory.string()}, false, true, "x.app"},
        {{"--validation-target", "x.app", "--data-directory", inside}, false, true, "x.app"},
        {{"--validation-target", "x.app", "--data-directory", viaLink}, false, true, "x.app"},
        {{"--demo", "--validation-target"}, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"brantle"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunMode mode = parseRunMode(arguments, defaultDirectory);
        const std::string name = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(mode.isDemo, c.demo) << name;
        EXPECT_EQ(mode.invalidValidation, c.invalid) << name;
        EXPECT_EQ(mode.validationTarget, c.target) << name;
        if (!c.target) {
            EXPECT_EQ(mode.directory, defaultDirectory) << name;
        }
    }
}

TEST(RunMode, RelativeValidationFolderIsTakenFromTheWorkingDirectory) {
    testing::TemporaryFolder folder;
    const fs::path saved = fs::current_path();
    fs::current_path(folder.path());
    const RunMode mode = parseRunMode({"brantle", "--validation-target", "x", "--data-directory", "runs/../data"},
                                      folder.path() / "Velloran");
    fs::current_path(saved);
    EXPECT_FALSE(mode.invalidValidation);
    EXPECT_EQ(mode.directory, fs::weakly_canonical(folder.path() / "data"));
}

}  // namespace
}  // namespace brantle
