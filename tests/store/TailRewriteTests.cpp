// Saves that rewrite only the end of a day file, where it lies, and the journal that completes
// such a rewrite after a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "Core/RecordExport.h"
#include "Platform/Store/RecordStore.h"
#include "Platform/Store/TailRewrite.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::recordOn;
using testing::TemporaryFolder;
using testing::writeFile;

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A day of `count` records of some 1 KB each, one a minute from 08:00.
std::vector<InputRecord> busyDay(const std::string& day, int count) {
    std::vector<InputRecord> records;
    for (int index = 0; index < count; ++index) {
        records.push_back(recordOn(day, 8 * 3600 + 60 * index, "第 " + std::to_string(index) + " 条 " + std::string(1000, 'x')));
    }
    return records;
}

std::string dayFileOf(std::vector<InputRecord> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const InputRecord& a, const InputRecord& b) { return a.startedAt < b.startedAt; });
    return RecordExport::markdown(records, "输入记录 · " + records.front().day);
}

// Typing into the last record of a long day changes the file where it lies (the same inode),
// and the file is always exactly the whole day written anew; a change near the start replaces
// the file. Reading the folder again gives the same records.
TEST(TailRewrite, SavingTheEndOfALongDayRewritesItWhereItLies) {
    TemporaryFolder folder;
    std::vector<InputRecord> day = busyDay("2024-05-01", 200);
    auto store = RecordStore::open(folder.path());
    ASSERT_TRUE(store);
    std::vector<RecordMutation> all;
    for (const InputRecord& record : day) all.push_back(RecordMutation::upsert(record));
    ASSERT_TRUE(store->apply(all));
    const fs::path file = folder.path() / "Daily" / "2024-05-01.md";
    const ino_t first = inodeOf(file);

    struct Step {
        const char* what;
        size_t index;  // the record changed
        std::string text;
        bool inPlace;
    };
    const std::vector<Step> steps = {
        {"the last record grows", 199, day[199].runs[0].text + "，继续输入", true},
        {"and grows a lot", 199, day[199].runs[0].text + std::string(50'000, 'y'), true},
        {"and shrinks", 199, "短", true},
        {"a record near the end", 190, "倒数第十条", true},
        {"the first record", 0, "第一条改了", false},
    };
    ino_t before = first;
    for (const Step& step : steps) {
        day[step.index].runs[0].text = step.text;
        day[step.index].updatedAt += 1;
        ASSERT_TRUE(store->apply({RecordMutation::upsert(day[step.index])})) << step.what;
        EXPECT_EQ(readFile(file), dayFileOf(day)) << step.what;
        EXPECT_EQ(inodeOf(file) == before, step.inPlace) << step.what;
        EXPECT_FALSE(fs::exists(tailJournalOf(file))) << step.what;
        before = inodeOf(file);
    }
    // A record added at the end goes in place too.
    day.push_back(recordOn("2024-05-01", 23 * 3600, "最后一条"));
    ASSERT_TRUE(store->apply({RecordMutation::upsert(day.back())}));
    EXPECT_EQ(readFile(file), dayFileOf(day));
    EXPECT_EQ(inodeOf(file), before);

    auto reread = RecordStore::open(folder.path());
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->unreadableFiles().empty());
    EXPECT_EQ(reread->records(), store->records());
}

// Where a crash can leave a file and its journal, and what completing the rewrite makes of it.
TEST(TailRewrite, AJournalCompletesTheRewriteOnlyWhenItAndItsFileAreAsLeft) {
    const std::string kept = "# 标题\n\n" + std::string(5000, 'k');
    const std::string oldEnd = "旧的结尾" + std::string(300, 'o');
    struct Case {
        const char* what;
        std::string newEnd;
        // What the crash left, given the file and its journal.
        std::function<void(const fs::path& file, const fs::path& journal)> leave;
        bool completed;
    };
    // Written where the file lies, as the rewrite does.
    const auto cutFile = [](const fs::path& file, const std::string& text) { writeFile(file, text); };
    const std::vector<Case> cases = {
        {"the file untouched", "新的结尾，更长" + std::string(600, 'n'), [](const fs::path&, const fs::path&) {}, true},
        {"a longer end half written", "新的结尾，更长" + std::string(600, 'n'),
         [&](const fs::path& file, const fs::path&) {
             // In place: the inode stays, as in the middle of the real write.
             std::string text = readFile(file);
             text.replace(kept.size(), std::string::npos, ("新的结尾，更长" + std::string(600, 'n')).substr(0, 400));
             cutFile(file, text);
         },
         true},
        {"a shorter end written, not yet cut", "短",
         [&](const fs::path& file, const fs::path&) {
             std::string text = readFile(file);
             text.replace(kept.size(), 3, "短");
             cutFile(file, text);
         },
         true},
        {"the journal cut short", "新的结尾",
         [](const fs::path&, const fs::path& journal) { truncate(journal.c_str(), static_cast<off_t>(fs::file_size(journal) - 1)); },
         false},
        {"the journal's end damaged", "新的结尾",
         [](const fs::path&, const fs::path& journal) {
             std::string text = readFile(journal);
             text.back() ^= 1;
             writeFile(journal, text);
         },
         false},
        {"the file replaced since, at its old size", "新的结尾",
         [&](const fs::path& file, const fs::path&) {
             const fs::path other = file.parent_path() / "other";
             writeFile(other, std::string(kept.size() + oldEnd.size(), 'r'));
             fs::rename(other, file);
         },
         false},
        {"the file grown by hand since", "新的结尾",
         [&](const fs::path& file, const fs::path&) { cutFile(file, kept + oldEnd + "手写的一行\n"); }, false},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        const fs::path file = folder.path() / "2024-05-01.md";
        writeFile(file, kept + oldEnd);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        ASSERT_TRUE(writeTailJournal(file, info, TailChange{kept.size(), c.newEnd})) << c.what;
        c.leave(file, tailJournalOf(file));
        const std::string left = readFile(file);

        auto finished = finishTailRewrite(file);
        ASSERT_TRUE(finished) << c.what;
        EXPECT_EQ(*finished, c.completed) << c.what;
        EXPECT_EQ(readFile(file), c.completed ? kept + c.newEnd : left) << c.what;
        EXPECT_FALSE(fs::exists(tailJournalOf(file))) << c.what;
    }
}

// Opening the store completes a rewrite a crash left in the middle, before reading the day.
TEST(TailRewrite, OpeningTheStoreCompletesAnInterruptedRewrite) {
    TemporaryFolder folder;
    std::vector<InputRecord> day = busyDay("2024-05-01", 100);
    const fs::path file = folder.path() / "Daily" / "2024-05-01.md";
    fs::create_directories(file.parent_path());
    const std::string before = dayFileOf(day);
    writeFile(file, before);
    day.back().runs[0].text = "崩溃前最后输入的字";
    const std::string after = dayFileOf(day);
    const size_t kept = static_cast<size_t>(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    ASSERT_TRUE(writeTailJournal(file, info, TailChange{kept, std::string_view(after).substr(kept)}));
    // Half of the new end written over the old one, then the crash.
    std::string torn = before;
    torn.replace(kept, (after.size() - kept) / 2, after.substr(kept, (after.size() - kept) / 2));
    writeFile(file, torn);

    auto store = RecordStore::open(folder.path());
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->unreadableFiles().empty());
    EXPECT_EQ(readFile(file), after);
    EXPECT_EQ(store->records()[store->records().size() - 1].text(), "崩溃前最后输入的字");
    EXPECT_FALSE(fs::exists(tailJournalOf(file)));
}

}  // namespace
}  // namespace brantle
