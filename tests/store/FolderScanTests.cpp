// Loading reads the daily files on several threads; what it keeps and what it leaves out must be
// what reading them one after another gives, also with damaged files and identifiers that more
// than one file holds.
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Store/RecordStore.h"
#include "StoreTestSupport.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;

TEST(FolderScan, ReadsOnSeveralThreadsWhatOneReaderReads) {
    testing::TemporaryFolder folder;
    const fs::path daily = folder.path() / "Daily";
    fs::create_directories(daily);
    bench::writeJournal(daily, bench::JournalSize{40, 2'000'000});
    // Damage: a file cut off mid-record, one not UTF-8, a later file repeating an earlier id,
    // and an earlier file whose id a later one also holds (the later one is left out).
    const std::string tenth = bench::journalDayKey(30) + ".md";
    const std::string text = testing::readFile(daily / tenth);
    testing::writeFile(daily / tenth, text.substr(0, text.size() / 2));
    testing::writeFile(daily / (bench::journalDayKey(20) + ".md"), "# 输入记录\n\n\xff\xfe\n");
    std::vector<InputRecord> repeated = bench::journalDay(5, 20'000);
    repeated.front().id = bench::journalDay(35, 20'000).front().id;
    std::vector<InputRecord> original = bench::journalDay(35, 20'000);
    bench::writeDailyFile(daily, original);
    bench::writeDailyFile(daily, repeated);

    auto parallel = RecordStore::scanDailyFolder(daily);
    ASSERT_TRUE(parallel);
    std::vector<InputRecord> inTurn;
    auto sequential = RecordStore::scanDailyFolder(daily, [&](std::vector<InputRecord>& records) {
        inTurn.insert(inTurn.end(), records.begin(), records.end());
    });
    ASSERT_TRUE(sequential);
    std::stable_sort(inTurn.begin(), inTurn.end(), [](const InputRecord& a, const InputRecord& b) {
        return a.startedAt != b.startedAt ? a.startedAt < b.startedAt : a.id < b.id;
    });

    EXPECT_EQ(parallel->dailyFileCount, sequential->dailyFileCount);
    ASSERT_EQ(parallel->unreadable.size(), 3u);
    ASSERT_EQ(parallel->unreadable.size(), sequential->unreadable.size());
    for (size_t index = 0; index < parallel->unreadable.size(); ++index) {
        EXPECT_EQ(parallel->unreadable[index].name, sequential->unreadable[index].name);
        EXPECT_EQ(parallel->unreadable[index].reason, sequential->unreadable[index].reason);
    }
    EXPECT_EQ(parallel->unreadable.back().name, bench::journalDayKey(5) + ".md");
    ASSERT_EQ(parallel->records.size(), inTurn.size());
    for (size_t index = 0; index < inTurn.size(); ++index) ASSERT_EQ(parallel->records[index], inTurn[index]) << index;
}

}  // namespace
}  // namespace brantle
