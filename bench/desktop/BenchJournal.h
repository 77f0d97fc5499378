#pragma once

#include <random>
#include <string>
#include <vector>

#include "Core/InputRecord.h"

namespace brantle::bench {

inline constexpr Instant kNow = 736257600.0;  // 2024-05-01 12:00 UTC
inline constexpr size_t kRecords = 100'000;

// "照片 café" typed one character at a time, then the field emptied. Nearly every record holds
// "照", so the first keystroke lists almost all of them.
inline const std::vector<std::string> kQueryKeystrokes{"照",      "照片",      "照片 ",     "照片 c",
                                                       "照片 ca", "照片 caf", "照片 café", ""};

// The application filter of a step: each of the 12 applications in turn, then all of them.
inline std::string applicationFilterAt(size_t step) {
    return step % 13 == 12 ? std::string() : "org.app" + std::to_string(step % 13);
}

// Years of journal: 100,000 records of about 500 bytes over 1,000 days in 12 applications,
// the same every run.
inline std::vector<InputRecord> benchJournal() {
    std::mt19937 random(7);
    const char* words[] = {"照片", "会议", "lunch", "café", "river", "周末", "notes", "散步", "deadline", "书店"};
    std::vector<InputRecord> records;
    records.reserve(kRecords);
    for (size_t i = 0; i < kRecords; ++i) {
        std::string text;
        while (text.size() < 500) {
            text += words[random() % 10];
            text += ' ';
        }
        const size_t app = random() % 12;
        const Instant started = kNow - 1000.0 * 86400.0 + static_cast<double>(i) * 864.0;
        records.push_back(InputRecord::make(Uuid::random(), started, std::nullopt, std::nullopt, "UTC",
                                            AppIdentity{"App " + std::to_string(app), "org.app" + std::to_string(app)},
                                            {TextRun{text, TextOrigin::input}}, true));
    }
    return records;
}

}  // namespace brantle::bench
