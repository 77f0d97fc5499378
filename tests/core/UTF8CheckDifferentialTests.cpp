// The UTF-8 check's quick paths against ICU decoding every character, on random bytes shaped
// like UTF-8: lead bytes of every length, continuation bytes in and out of range, cut-off ends.
#include <gtest/gtest.h>

#include <unicode/utf8.h>

#include <optional>
#include <random>
#include <string>

#include "Core/UnicodeText.h"

namespace brantle {
namespace {

std::optional<size_t> firstIllFormedByICU(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<int32_t>(bytes.size());
    int32_t at = 0;
    while (at < size) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(data, at, size, c);
        if (c < 0) return static_cast<size_t>(start);
    }
    return std::nullopt;
}

// Each ill-formed sequence ICU steps over becomes one U+FFFD.
std::string repairedByICU(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto size = static_cast<int32_t>(bytes.size());
    std::string out;
    int32_t at = 0;
    while (at < size) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(data, at, size, c);
        out += c < 0 ? std::string("\uFFFD") : bytes.substr(static_cast<size_t>(start), static_cast<size_t>(at - start));
    }
    return out;
}

TEST(UTF8CheckDifferential, AgreesWithICUOnBytesShapedLikeUTF8) {
    const std::vector<uint8_t> leads = {0x41, 0x7F, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xE4, 0xEC, 0xED,
                                        0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF, 0x80, 0xBF};
    const std::vector<uint8_t> tails = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0x41};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(static_cast<size_t>(random() % 12), 'a');  // ASCII runs the word loop skips
        const int characters = 1 + static_cast<int>(random() % 6);
        for (int character = 0; character < characters; ++character) {
            bytes += static_cast<char>(leads[random() % leads.size()]);
            const int continuation = static_cast<int>(random() % 4);
            for (int index = 0; index < continuation; ++index) bytes += static_cast<char>(tails[random() % tails.size()]);
            if (random() % 3 == 0) bytes += "中文";
        }
        if (random() % 4 == 0) bytes.pop_back();  // cut off
        ASSERT_EQ(firstIllFormedUTF8(bytes), firstIllFormedByICU(bytes)) << "round " << round;
        ASSERT_EQ(wellFormedUTF8(bytes), repairedByICU(bytes)) << "round " << round;
    }
}

}  // namespace
}  // namespace brantle
