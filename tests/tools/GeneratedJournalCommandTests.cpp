// brantle-cli's export and search, which read the journal a day at a time and write as they
// go, against the plain path on a generated journal: the whole journal loaded, every record
// tested with InputRecord::matches, the output built in one string by nlohmann's objects.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "Core/RecordExport.h"
#include "Core/RecordJSON.h"
#include "Core/TimeZones.h"
#include "Platform/Store/RecordStore.h"
#include "StoreTestSupport.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryFolder;

std::string plainJSONLines(const std::vector<InputRecord>& records) {
    std::string out;
    for (const InputRecord& record : records) {
        const nlohmann::json line = {{"record", recordJSON(record, InstantEncoding::iso8601)}, {"schemaVersion", 1}};
        out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += '\n';
    }
    return out;
}

class GeneratedJournalCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data / "Daily");
        // Enough days that the output is written in several pieces.
        for (int day = 0; day < 14; ++day) bench::writeDailyFile(data / "Daily", bench::journalDay(day, 250'000, 4));
        // Records that start together, in two files: the journal orders them by identifier.
        std::vector<InputRecord> together = bench::journalDayOfRecords(20, 3, 4);
        for (InputRecord& record : together) record.startedAt = together.front().startedAt;
        bench::writeDailyFile(data / "Daily", together);
        auto scan = RecordStore::scanDailyFolder(data / "Daily");
        ASSERT_TRUE(scan.hasValue());
        ASSERT_TRUE(scan->unreadable.empty());
        for (const InputRecord& record : scan->records) journal.push_back(record);
    }

    // Runs brantle-cli with its output in a file and returns that output.
    std::string cli(std::vector<std::string> arguments) {
        const fs::path out = folder.path() / "stdout";
        const pid_t child = ::fork();
        if (child == 0) {
            if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
            std::string option = "--data-directory";
            std::string dataText = data.string();
            std::vector<char*> argv{const_cast<char*>(BRANTLE_CLI_PATH), option.data(), dataText.data()};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(BRANTLE_CLI_PATH, argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return readFile(out);
    }

    TemporaryFolder folder;
    fs::path data = folder.path() / "data";
    std::vector<InputRecord> journal;  // in the journal's order
};

TEST_F(GeneratedJournalCommandTest, ExportWritesWhatThePlainExportWrote) {
    const std::string expected = plainJSONLines(journal);
    ASSERT_GT(expected.size(), 2u << 20);
    EXPECT_EQ(cli({"export", "--jsonl"}), expected);
    const fs::path file = folder.path() / "export.jsonl";
    cli({"export", "--jsonl", "--output", file.string()});
    EXPECT_EQ(readFile(file), expected);
    EXPECT_EQ(cli({"export"}), RecordExport::sharingMarkdown(journal));

    std::vector<InputRecord> selected;
    for (const InputRecord& record : journal) {
        if (record.day >= bench::journalDayKey(5) && record.matches("com.slack.Slack", "会议")) selected.push_back(record);
    }
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(cli({"export", "--jsonl", "--from", bench::journalDayKey(5), "--app", "com.slack.Slack", "--query", "会议"}),
              plainJSONLines(selected));
}

TEST_F(GeneratedJournalCommandTest, SearchFindsWhatThePlainSearchFound) {
    for (const std::string query : {"zebrafish", "放风筝", "CAFÉ", "git rebase", "👍", "Telegram"}) {
        std::vector<const InputRecord*> found;
        for (const InputRecord& record : journal) {
            if (record.matches("", query)) found.push_back(&record);
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const InputRecord* a, const InputRecord* b) { return a->startedAt > b->startedAt; });
        std::string expected;
        for (const InputRecord* record : found) {
            expected += "## " + record->day + " " + formatInstant(record->startedAt, "HH:mm", record->timeZoneID) +
                        " · " + record->app.name + " (" + record->app.bundleID + ")\n" + record->text() + "\n\n";
        }
        EXPECT_EQ(cli({"search", query}), expected) << query;
    }
}

}  // namespace
}  // namespace brantle
