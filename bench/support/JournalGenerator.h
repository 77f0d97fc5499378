#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/InputRecord.h"

// A realistic journal for the benchmarks: daily files of mixed Chinese and English prose with
// code, URLs, emoji and accented words, typed into a handful of applications, some of it
// pasted. The same seed always gives the same records, byte for byte.
namespace brantle::bench {

// How much journal to make. The defaults are a year of everyday use: about 100 MB in 365
// daily files, about 88,000 records.
struct JournalSize {
    int days = 365;
    std::uint64_t bytes = 100'000'000;
};

// What writeJournal wrote.
struct WrittenJournal {
    size_t files = 0;
    size_t records = 0;
    std::uint64_t bytes = 0;
    std::string lastDay;  // "YYYY-MM-DD" of the newest file
};

// Writes `size.days` consecutive daily files ending on the day of lastDayKey() into `dailyFolder`
// (which must exist), together about `size.bytes` bytes.
WrittenJournal writeJournal(const std::filesystem::path& dailyFolder, JournalSize size = {}, std::uint32_t seed = 1);

// The records of the day `daysBeforeLast` days before the journal's last day, about `bytes`
// bytes on file, in start order.
std::vector<InputRecord> journalDay(int daysBeforeLast, std::uint64_t bytes, std::uint32_t seed = 1);
// The same with exactly `count` records of the journal's usual sizes.
std::vector<InputRecord> journalDayOfRecords(int daysBeforeLast, size_t count, std::uint32_t seed = 1);

// Writes the records (all of one day) as that day's file in `dailyFolder`; returns its size.
std::uint64_t writeDailyFile(const std::filesystem::path& dailyFolder, const std::vector<InputRecord>& records);

// The day key of the journal's last day and of the day `daysBeforeLast` before it.
std::string lastDayKey();
std::string journalDayKey(int daysBeforeLast);

}  // namespace brantle::bench
