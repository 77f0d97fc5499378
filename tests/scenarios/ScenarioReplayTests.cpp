// Whole desktop sessions played through `brantle-cli replay`: the real capture service,
// controller and store on the virtual clock. Each case compares the status lines, the trace
// where there is one, the exit status and the daily files with the ones kept beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <map>
#include <set>

#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryFolder;

const fs::path kCases = BRANTLE_SCENARIO_CASES;

struct Replay {
    int status = -1;
    std::string out;
    std::string err;
};

Replay replay(const fs::path& scenario, const fs::path& dataDirectory, const fs::path& scratch) {
    const fs::path outFile = scratch / "stdout";
    const fs::path errFile = scratch / "stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execl(BRANTLE_CLI_PATH, BRANTLE_CLI_PATH, "replay", scenario.c_str(), "--data-directory",
                dataDirectory.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outFile), readFile(errFile)};
}

// Record identifiers are random: number them in order of appearance instead.
std::string withNumberedIdentifiers(const std::string& text) {
    auto isIdentifierAt = [&text](size_t at) {
        if (at + 36 > text.size()) return false;
        for (size_t i = 0; i < 36; ++i) {
            const char c = text[at + i];
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        return true;
    };
    std::map<std::string, std::string> numbers;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (isIdentifierAt(at)) {
            auto [entry, added] = numbers.emplace(text.substr(at, 36), "UUID-" + std::to_string(numbers.size() + 1));
            out += entry->second;
            at += 36;
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct Case {
    const char* name;
    int exitStatus;
    const char* what;
};

class ScenarioReplay : public ::testing::TestWithParam<Case> {};

TEST_P(ScenarioReplay, WritesTheExpectedDailyFilesAndLines) {
    const Case& c = GetParam();
    TemporaryFolder folder;
    const Replay run = replay(kCases / (std::string(c.name) + ".json"), folder.path() / "data", folder.path());
    EXPECT_EQ(run.status, c.exitStatus) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, readFile(kCases / (std::string(c.name) + ".out")));
    const fs::path expectedTrace = kCases / (std::string(c.name) + ".err");
    EXPECT_EQ(run.err, fs::exists(expectedTrace) ? readFile(expectedTrace) : "");

    const fs::path expected = kCases / (std::string(c.name) + ".daily");
    const fs::path produced = folder.path() / "data" / "Daily";
    ASSERT_EQ(filesIn(produced), filesIn(expected));
    for (const std::string& name : filesIn(expected)) {
        EXPECT_EQ(withNumberedIdentifiers(readFile(produced / name)), readFile(expected / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ScenarioReplay,
    ::testing::Values(Case{"typing-idle", 0, "typing, and a record closed after 30 s without change"},
                      Case{"switch-apps", 0, "switching applications closes and opens records"},
                      Case{"paste", 0, "a confirmed paste, an unconfirmed one, an expired one; the trace"},
                      Case{"password-field", 0, "nothing of a password field, nor of a field turning into one"},
                      Case{"excluded-app", 0, "excluded applications, excluding and removing while recording"},
                      Case{"excluded-alias", 0, "an application excluded under another id it appears as, or under an id it may be"},
                      Case{"midnight", 0, "a change of day closes the record"},
                      Case{"composition", 0, "input method composition is recorded once committed"},
                      Case{"save-failure-retry", 0, "writes fail, text is held, retry saves it"},
                      Case{"refused-quit", 3, "quitting is refused while text cannot be saved"},
                      Case{"pause-for-a-while", 0, "pauses for a while close the record, replace each other and end by themselves"},
                      Case{"pause-until-tomorrow", 0, "a pause until tomorrow ends at midnight of the run's zone"},
                      Case{"pause-across-restart", 0, "a pause for a while stored in the settings ends on time after a start"},
                      Case{"pause-and-sleep", 0, "a pause whose end passed while the machine slept ends on waking"}),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ScenarioReplayErrors, UnreadableScenarioNamesTheEventAndExitsWithTwo) {
    TemporaryFolder folder;
    const fs::path scenario = folder.path() / "broken.json";
    testing::writeFile(scenario, R"({"events": [{"at": 1, "front": null}, {"at": 2, "jump": true}]})");
    const Replay run = replay(scenario, folder.path() / "data", folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("broken.json"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("events[1]"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(folder.path() / "data"));
}

TEST(ScenarioReplayErrors, PasswordNeverReachesTheDataFolderOrTheTrace) {
    TemporaryFolder folder;
    const Replay run = replay(kCases / "password-field.json", folder.path() / "data", folder.path());
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string content = readFile(entry.path());
        EXPECT_EQ(content.find("hunter2"), std::string::npos) << entry.path();
        EXPECT_EQ(content.find("alice-hidden"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace brantle
