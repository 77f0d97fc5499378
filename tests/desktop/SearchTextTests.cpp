// The quick folding, character count and as-is search against the plain ICU path, on random
// texts built from the pieces where they could part: case, accents and marks, clusters that
// join across neighbours, emoji, Han text with its punctuation, and ill-formed bytes.
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <random>

#include "Core/RecordStatistics.h"
#include "Core/TextSearch.h"
#include "DesktopTestSupport.h"
#include "Kelvora/Views/RecordSearchIndex.h"
#include "Kelvora/Views/SearchText.h"

namespace brantle {
namespace {

const char* const kPieces[] = {
    "a", "Z", "q", "CAFE", "café", "e\u0301", "\u0301", "Straße", "İ", "ΣΑΣ", "ﬁ",  // case, accents
    " ", "\t", "\r", "\n", "\r\n", "\x01", "-", "https://x.org/A?b=C", "{x: 1}",      // ASCII
    "照片", "会议", "，", "。", "「", "」", "、", "“", "”", "…", "〇", "\u3000",       // Han text
    "！", "Ａ", "ｂ", "ｶ", "가", "\u1100\u1161", "あ", "\uF900", "\u302A",              // wide, Hangul, kana
    "👍", "👍🏽", "👨\u200D👩", "\u200D", "🇨🇳", "🇺", "❤\uFE0F", "©", "\u0600",         // emoji, Prepend
    "\u0915\u094D\u0937", "\u0903", "\u0E33", "\U0001D165",                               // marks
    "\x80", "\xE4\xB8", "\xFF", "\xF0\x9F", "\xE4", "\xC3",                               // ill-formed bytes
};

std::string randomText(std::mt19937& random, size_t pieces) {
    std::string text;
    for (size_t n = 0; n < pieces; ++n) text += kPieces[random() % std::size(kPieces)];
    return text;
}

TEST(SearchText, QuickFormsEqualThePlainOnesOnRandomTexts) {
    std::mt19937 random(11);
    for (int round = 0; round < 4000; ++round) {
        const std::string text = randomText(random, random() % 12);
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string folded = foldedForSearch(text);
        EXPECT_EQ(quickFolded(text), folded);
        EXPECT_EQ(quickCharacterCount(text), characterCount(testing::recordOn("2024-05-01", 60, text)));
        // A text searched as it is finds exactly what its folded form finds.
        if (foldsToAsciiLower(text, folded)) {
            for (int query = 0; query < 6; ++query) {
                const std::string needle = foldedForSearch(randomText(random, 1 + random() % 2));
                EXPECT_EQ(asciiLowerContains(text, needle), foldedContains(folded, needle)) << needle;
            }
            const size_t from = random() % (folded.size() + 1);
            const std::string inside = folded.substr(from, random() % 40);
            EXPECT_TRUE(asciiLowerContains(text, inside)) << inside;
        }
        // Any text, kept as its edits and cut into runs anywhere (inside a character too).
        std::vector<std::string_view> runs;
        for (size_t at = 0; at < text.size();) {
            const size_t length = 1 + random() % (text.size() - at);
            if (random() % 4 == 0) runs.emplace_back();
            runs.push_back(std::string_view(text).substr(at, length));
            at += length;
        }
        const std::vector<FoldEdit> edits = foldEdits(text);
        for (int query = 0; query < 6; ++query) {
            std::string needle;
            if (query < 3 || folded.empty()) {
                needle = foldedForSearch(randomText(random, 1 + random() % 2));
            } else {
                needle = folded.substr(random() % folded.size(), 1 + random() % 12);
            }
            EXPECT_EQ(editedContains(runs, edits, needle), foldedContains(folded, needle)) << needle;
        }
    }
}

TEST(SearchText, AsIsSearchFindsNeedlesAtEveryPlaceOfLongTexts) {
    // Long enough for the sixteen-byte steps, with the needle at the start, the end and across
    // every step boundary, in both cases; and needles that differ only in a byte that is no letter.
    const std::string filler = "Lorem IPSUM dolor 照片 sit amet, ";
    std::string text;
    while (text.size() < 300) text += filler;
    const std::string lowered = quickFolded(text);
    ASSERT_TRUE(foldsToAsciiLower(text, lowered));
    for (size_t from = 0; from < lowered.size(); from += 7) {
        for (size_t length : {1U, 2U, 5U, 17U, 33U}) {
            if (from + length > lowered.size()) continue;
            EXPECT_TRUE(asciiLowerContains(text, lowered.substr(from, length))) << from << " " << length;
        }
    }
    const struct {
        const char* needle;
        bool found;
    } cases[] = {{"lorem ipsum", true}, {"ipsum dolor 照", true}, {"amet, lorem", true}, {"amet,lorem", false},
                 {"ipsum@", false},     {"照片 sit amet, lorem ipsum dolor 照片 sit amet, lorem", true},
                 {"LOREM", false},      {"", true},  {"zzz", false}, {"m`", false}};
    for (const auto& c : cases) EXPECT_EQ(asciiLowerContains(text, c.needle), c.found) << c.needle;
}

TEST(SearchText, PlainCodePointsFoldToThemselvesAndStandAlone) {
    // Every code point the quick forms pass by ICU: its fold is itself, it takes part in no
    // reordering of marks and is a grapheme cluster of its own kind.
    size_t plain = 0;
    for (UChar32 c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf8;
        icu::UnicodeString(c).toUTF8String(utf8);
        size_t length = 0;
        if (!isPlainCodePoint(utf8, 0, length)) continue;
        ++plain;
        EXPECT_EQ(foldedForSearch(utf8), utf8) << std::hex << c;
        EXPECT_EQ(u_getCombiningClass(c), 0) << std::hex << c;
        EXPECT_EQ(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK), U_GCB_OTHER) << std::hex << c;
        EXPECT_FALSE(u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) << std::hex << c;
    }
    EXPECT_GT(plain, 20000U);
}

TEST(SearchText, FactsMatchAsThePlainSearchOfTheRecordModel) {
    std::mt19937 random(5);
    const AppIdentity apps[] = {{"Notes", "org.notes"}, {"Café Chat", "org.chat"}, {"照片", "org.photos"}};
    std::vector<InputRecord> records;
    for (int n = 0; n < 300; ++n) {
        // Some records in several runs, searched across the runs' joins.
        std::vector<TextRun> runs{TextRun{randomText(random, random() % 8), TextOrigin::input}};
        if (n % 5 == 0) runs.push_back(TextRun{randomText(random, 1 + random() % 3), TextOrigin::paste});
        if (n % 17 == 0) runs.clear();
        // The first half in one application, so that the later half brings new names.
        const AppIdentity& app = n < 150 ? apps[0] : apps[random() % std::size(apps)];
        records.push_back(InputRecord::make(Uuid::random(), testing::kDesktopStart, std::nullopt, std::nullopt,
                                            "UTC", app, std::move(runs), true));
    }
    const RecordList list(records);
    const RecordList firstHalf(std::vector<InputRecord>(records.begin(), records.begin() + 150));
    // Worked out at once, and brought up to date from the facts of the first half.
    const auto facts = SearchFacts::of(list, 2);
    const auto following = SearchFacts::following(*SearchFacts::of(firstHalf, 1), list);
    ASSERT_EQ(facts->size(), list.size());
    ASSERT_EQ(following->size(), list.size());
    for (int query = 0; query < 150; ++query) {
        const std::string typed = query % 10 == 0 ? std::string(query % 20 == 0 ? "cafe" : "照") : randomText(random, 1 + random() % 2);
        const std::string folded = foldedForSearch(typed);
        for (size_t position = 0; position < list.size(); ++position) {
            const bool expected = list[position].matches("", typed);
            ASSERT_EQ(facts->matches(position, folded), expected)
                << ::testing::PrintToString(typed) << " in " << ::testing::PrintToString(list[position].text());
            ASSERT_EQ(following->matches(position, folded), expected)
                << ::testing::PrintToString(typed) << " in " << ::testing::PrintToString(list[position].text());
        }
    }
    for (size_t position = 0; position < list.size(); ++position) {
        EXPECT_EQ(facts->characters(position), characterCount(list[position]));
        EXPECT_EQ(following->characters(position), characterCount(list[position]));
    }
}

}  // namespace
}  // namespace brantle
