// `brantle-cli prune` run as a user would, on a journal around the limit from today.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>

#include "Platform/Store/RecordStore.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryFolder;

constexpr double kDay = 24 * 60 * 60;

struct PruneRun {
    int status = -1;
    std::string out;
    std::string err;
};

class PruneCommandTest : public ::testing::Test {
protected:
    PruneRun prune(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--data-directory", data.string(), "prune"});
        const fs::path outFile = folder.path() / "stdout";
        const fs::path errFile = folder.path() / "stderr";
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<char*> argv{const_cast<char*>(BRANTLE_CLI_PATH)};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(BRANTLE_CLI_PATH, argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return PruneRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outFile), readFile(errFile)};
    }

    // Records made `daysAgo` days before now, in UTC; returns their day.
    std::string writeRecords(double daysAgo, int count) {
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        const Instant now = std::chrono::duration<double>(sinceEpoch).count() - kReferenceDateUnixSeconds;
        auto store = RecordStore::open(data);
        if (!store) throw std::runtime_error(store.error().message);
        std::vector<RecordMutation> mutations;
        std::string day;
        for (int index = 0; index < count; ++index) {
            InputRecord record = InputRecord::make(Uuid::random(), now - daysAgo * kDay + index, std::nullopt, std::nullopt, "UTC",
                                                   AppIdentity{"Editor", "x.editor"}, {TextRun{"text", TextOrigin::input}}, true);
            day = record.day;
            mutations.push_back(RecordMutation::upsert(record));
        }
        if (!store->apply(mutations)) throw std::runtime_error("cannot write the journal");
        return day;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data / "Daily")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder folder;
    fs::path data = folder.path() / "data";
};

TEST_F(PruneCommandTest, DeletesTheDaysOlderThanTheLimitAndNeverAnUnreadableOne) {
    const std::string old = writeRecords(45, 2);
    const std::string older = writeRecords(60, 1);
    const std::string recent = writeRecords(10, 1);
    testing::writeFile(data / "Daily" / "2000-01-01.md", "not a daily file\n");
    const std::vector<std::string> everything{"2000-01-01.md", older + ".md", old + ".md", recent + ".md"};
    ASSERT_EQ(files(), everything);
    const std::string listing = older + "  1 条记录\n" + old + "  2 条记录\n保留无法读取的文件 2000-01-01.md\n";

    PruneRun run = prune({"--older-than", "30", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listing + "将删除 2 天的 3 条记录。\n");
    EXPECT_EQ(files(), everything);

    run = prune({"--older-than", "30"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listing + "已删除 2 天的 3 条记录。\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"2000-01-01.md", recent + ".md"}));
    EXPECT_EQ(readFile(data / "Daily" / "2000-01-01.md"), "not a daily file\n");

    run = prune({"--older-than", "5"});
    EXPECT_EQ(run.out, recent + "  1 条记录\n保留无法读取的文件 2000-01-01.md\n已删除 1 天的 1 条记录。\n");
    EXPECT_EQ(files(), std::vector<std::string>{"2000-01-01.md"});
}

TEST_F(PruneCommandTest, AMissingJournalHasNothingToDeleteAndIsNotCreated) {
    const PruneRun run = prune({"--older-than", "30"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "已删除 0 天的 0 条记录。\n");
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(PruneCommandTest, TheLimitIsAWholeNumberOfDaysAboveZero) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--older-than"}, {"--older-than", "0"}, {"--older-than", "-3"},
          {"--older-than", "30d"}, {"--older-than", "thirty"}, {"--older-than", "30", "--force"}}) {
        const PruneRun run = prune(arguments);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace brantle
