// Scanning reads the daily files on several threads; what it keeps and what it leaves out must be
// what reading them one after another gives, also with damaged files and identifiers that more
// than one file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include "Platform/Store/RecordStore.h"
#include "StoreTestSupport.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;

// Forty generated days with damage: a file cut off mid-record, one not UTF-8, a later file
// repeating an earlier id, and an earlier file whose id a later one also holds.
void writeDamagedJournal(const fs::path& daily) {
    fs::create_directories(daily);
    bench::writeJournal(daily, bench::JournalSize{40, 2'000'000});
    const std::string tenth = bench::journalDayKey(30) + ".md";
    const std::string text = testing::readFile(daily / tenth);
    testing::writeFile(daily / tenth, text.substr(0, text.size() / 2));
    testing::writeFile(daily / (bench::journalDayKey(20) + ".md"), "# 输入记录\n\n\xff\xfe\n");
    std::vector<InputRecord> repeated = bench::journalDay(5, 20'000);
    repeated.front().id = bench::journalDay(35, 20'000).front().id;
    bench::writeDailyFile(daily, bench::journalDay(35, 20'000));
    bench::writeDailyFile(daily, repeated);
}

// What reading each file in name order gives, by hand: the days kept and the files left out.
struct InTurn {
    std::vector<std::vector<InputRecord>> days;
    std::vector<UnreadableFile> unreadable;
};

InTurn readInTurn(const fs::path& daily, const std::string& duplicateReason) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(daily)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    InTurn result;
    std::set<Uuid> seen;
    std::string buffer;
    for (const std::string& name : names) {
        auto read = RecordStore::readDailyFile(daily, name, buffer);
        if (!read) {
            result.unreadable.push_back({name, read.error().message});
            continue;
        }
        std::set<Uuid> identifiers;
        bool repeats = false;
        for (const InputRecord& record : *read) repeats |= seen.count(record.id) > 0 || !identifiers.insert(record.id).second;
        if (repeats) {
            result.unreadable.push_back({name, duplicateReason});
            continue;
        }
        seen.insert(identifiers.begin(), identifiers.end());
        result.days.push_back(std::move(read).value());
    }
    return result;
}

TEST(FolderScan, ReadsOnSeveralThreadsWhatOneReaderReads) {
    testing::TemporaryFolder folder;
    const fs::path daily = folder.path() / "Daily";
    writeDamagedJournal(daily);

    auto scan = RecordStore::scanDailyFolder(daily);
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->unreadable.size(), 3u);
    EXPECT_EQ(scan->unreadable.back().name, bench::journalDayKey(5) + ".md");
    const InTurn expected = readInTurn(daily, scan->unreadable.back().reason);
    EXPECT_EQ(scan->dailyFileCount, expected.days.size() + expected.unreadable.size());
    ASSERT_EQ(scan->unreadable.size(), expected.unreadable.size());
    for (size_t index = 0; index < expected.unreadable.size(); ++index) {
        EXPECT_EQ(scan->unreadable[index].name, expected.unreadable[index].name);
        EXPECT_EQ(scan->unreadable[index].reason, expected.unreadable[index].reason);
    }
    std::vector<InputRecord> inTurn;
    for (const std::vector<InputRecord>& day : expected.days) inTurn.insert(inTurn.end(), day.begin(), day.end());
    std::stable_sort(inTurn.begin(), inTurn.end(), [](const InputRecord& a, const InputRecord& b) {
        return a.startedAt != b.startedAt ? a.startedAt < b.startedAt : a.id < b.id;
    });
    ASSERT_EQ(scan->records.size(), inTurn.size());
    for (size_t index = 0; index < inTurn.size(); ++index) ASSERT_EQ(scan->records[index], inTurn[index]) << index;
}

// The days come in name order on the caller's thread, each with the records the test took, and
// a record left out still holds its identifier: a later file repeating it is left out too.
TEST(FolderScan, HandsTheDaysOnInNameOrderWithTheRecordsTaken) {
    testing::TemporaryFolder folder;
    const fs::path daily = folder.path() / "Daily";
    writeDamagedJournal(daily);
    const auto caller = std::this_thread::get_id();
    // Neither file that holds the repeated identifier keeps a record.
    const auto keep = [&](const InputRecord& record) {
        return record.day != bench::journalDayKey(5) && record.day != bench::journalDayKey(35) &&
               record.id.bytes()[0] % 2 == 0;
    };
    std::vector<std::vector<InputRecord>> days;
    bool onCaller = true;
    auto scan = RecordStore::scanDailyFolder(
        daily,
        [&](std::vector<InputRecord>& records) {
            onCaller &= std::this_thread::get_id() == caller;
            days.push_back(records);
        },
        keep);
    ASSERT_TRUE(scan);
    EXPECT_TRUE(onCaller);
    EXPECT_TRUE(scan->records.empty());

    ASSERT_EQ(scan->unreadable.size(), 3u);
    const InTurn expected = readInTurn(daily, scan->unreadable.back().reason);
    ASSERT_EQ(scan->unreadable.size(), expected.unreadable.size());
    for (size_t index = 0; index < expected.unreadable.size(); ++index) {
        EXPECT_EQ(scan->unreadable[index].name, expected.unreadable[index].name);
        EXPECT_EQ(scan->unreadable[index].reason, expected.unreadable[index].reason);
    }
    ASSERT_EQ(days.size(), expected.days.size());
    for (size_t day = 0; day < days.size(); ++day) {
        std::vector<InputRecord> taken;
        std::copy_if(expected.days[day].begin(), expected.days[day].end(), std::back_inserter(taken), keep);
        ASSERT_EQ(days[day], taken) << day;
    }
}

// A failure while a day is taken ends the scan with that failure, after the readers stopped.
TEST(FolderScan, AFailureTakingADayStopsTheScan) {
    testing::TemporaryFolder folder;
    const fs::path daily = folder.path() / "Daily";
    writeDamagedJournal(daily);
    size_t taken = 0;
    EXPECT_THROW((void)RecordStore::scanDailyFolder(daily,
                                                    [&](std::vector<InputRecord>&) {
                                                        if (++taken == 3) throw std::runtime_error("disk full");
                                                    }),
                 std::runtime_error);
    EXPECT_EQ(taken, 3u);
}

}  // namespace
}  // namespace brantle
