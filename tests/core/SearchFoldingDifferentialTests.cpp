// The search folding and record filter against the plain path they replace: ICU folding every
// text whole, and the query again for every record.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <random>

#include "Core/RecordQuery.h"
#include "Core/TextSearch.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

// The folding done all by ICU: case folded, canonically decomposed, non-spacing marks removed.
std::string plainFolded(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = icu::Normalizer2::getNFDInstance(status)->normalize(text, status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

bool plainMatches(const InputRecord& record, std::string_view appID, std::string_view query) {
    if (!appID.empty() && appID != record.app.bundleID) return false;
    if (query.empty()) return true;
    const std::string folded = plainFolded(query);
    return plainFolded(record.text()).find(folded) != std::string::npos ||
           plainFolded(record.app.name).find(folded) != std::string::npos;
}

std::string utf8Of(UChar32 c) {
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

// Every code point of the planes in use, alone and between letters and marks that could
// combine with it: the cheap path keeps some characters as they are and folds the rest in
// stretches, which must give what folding the whole text gives.
TEST(SearchFolding, EveryCharacterFoldsAsICUFoldsItInContext) {
    for (UChar32 c = 0; c < 0x20000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no characters
        const std::string alone = utf8Of(c);
        // Marks of several classes after it, a spacing mark of a class other than 0 among them.
        for (const std::string& text : {alone, "A" + alone + "\u0301B", "\u0301" + alone + "\u0316\u0301",
                                        alone + "\U0001D165\u0301\U0001D166",
                                        // long enough to be read sixteen bytes at a time
                                        "Sixteen letters " + alone + "\u0301 and sixteen more"}) {
            ASSERT_EQ(foldedForSearch(text), plainFolded(text)) << "U+" << std::hex << c;
        }
    }
}

// Random texts from pieces chosen to meet at every kind of boundary: capitals, characters that
// fold to several, marks of different classes that reorder, characters kept as they are, and
// bytes that are not UTF-8.
TEST(SearchFolding, RandomMixedTextsFoldAsICUFoldsThemWhole) {
    const std::vector<std::string> pieces = {
        "A", "z", "Q", " ", "\n", "\t", "0", "_", "~", "é", "e\u0301", "\u0301", "\u0316", "\u0345", "\u05B0",
        "\u0E31", "ß", "ẞ", "ﬃ", "K", "\u212A", "İ", "ı", "Σ", "ς", "\u0130\u0307", "中", "文", "\u4DFF", "\u9FFF",
        "\uA000", "\u3000", "\u3029", "\u302A", "。", "，", "\uFF20", "\uFF21", "Ａ", "ｚ", "ガ", "ｶﾞ", "한", "\uF900",
        "😀", "\U0001F2FF", "\U0001F650", "👍🏽", "👨‍👩‍👧", "❤️", "🇨🇳", "\xE4", "\xB8", "\xE4\xB8", "\xF0\x9F\x98",
        "\xFF", "\xC3", "\xED\xA0\x80", "Ǆ", "ǅ", "ﬅ", "Ω", "Å", "Å", "\u1E9E", "ŉ", "ΐ",
    };
    std::mt19937 random(17);
    for (int i = 0; i < 50'000; ++i) {
        std::string text;
        const size_t count = 1 + random() % 24;
        for (size_t j = 0; j < count; ++j) text += pieces[random() % pieces.size()];
        ASSERT_EQ(foldedForSearch(text), plainFolded(text)) << text;
    }
}

std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return text;
}

// A text is searched without folding only when folding would just make its ASCII capitals
// small: every code point of the planes in use, alone and between letters and other
// characters, and the pieces of the mixed texts. Most characters must take the quick way.
TEST(SearchFolding, TextsSearchedWithoutFoldingFoldOnlyTheirASCIICapitals) {
    size_t quick = 0;
    for (UChar32 c = 0; c < 0x20000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string alone = utf8Of(c);
        for (const std::string& text : {alone, "Ab" + alone + "中Z", alone + alone + "。",
                                        "Sixteen letters " + alone + " and sixteen more"}) {
            if (!foldingOnlyLowersASCII(text)) continue;
            ++quick;
            ASSERT_EQ(plainFolded(text), lowerASCII(text)) << "U+" << std::hex << c;
        }
    }
    EXPECT_GT(quick, 4u * 100'000u);
    for (const std::string& text : {std::string("\xE4\xB8"), std::string("\xB8" "abc"), std::string("a\xFF")}) {
        EXPECT_FALSE(foldingOnlyLowersASCII(text)) << "ill-formed bytes are folded as U+FFFD";
    }
    for (const std::string& text : {std::string("Zebrafish 放风筝，好的。"), std::string("x = 1;\n"), std::string()}) {
        EXPECT_TRUE(foldingOnlyLowersASCII(text)) << text;
    }
}

// A text is searched as it is when the query's kinds of character (ASCII, ideographs, others)
// can only stand in its folding where they stand in the text: every code point of the planes
// in use, between letters, ideographs and emoji, searched for with what surrounds it, with its
// own folding among them, and with words it cannot be part of.
TEST(SearchFolding, TextsSearchedAsTheyAreFindWhatTheirFoldingFinds) {
    std::string buffer;
    for (UChar32 c = 0; c < 0x20000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string alone = utf8Of(c);
        const std::string folded = plainFolded(alone);
        const std::vector<std::string> texts = {"ab" + alone + "cd", "AB" + alone + "\u0301CD", "中" + alone + "文",
                                                "😀" + alone + "\uFE0F\u0301b", "x" + alone + "\u0301\u0301y",
                                                "Sixteen letters " + alone + " and sixteen more"};
        // Already folded: the pieces around are characters folding keeps.
        const std::vector<std::string> needles = {"bc", "b" + folded + "c", "b" + folded, folded + "c", "中文",
                                                  "中" + folded + "文", "xy", "😀b", "b", folded, "letters  and"};
        for (const std::string& text : texts) {
            const std::string foldedText = plainFolded(text);
            for (const std::string& foldedNeedle : needles) {
                ASSERT_EQ(foldedTextContains(text, foldedNeedle, buffer), foldedText.find(foldedNeedle) != std::string::npos)
                    << "U+" << std::hex << c << " in " << text << " for " << foldedNeedle;
            }
        }
    }
}

// The filter of the search and export commands on a generated journal, for words that are
// there, words that are not, and queries that only match when folded.
TEST(SearchFolding, RecordQueryFindsWhatThePlainFilterFinds) {
    std::vector<InputRecord> records;
    for (int day = 0; day < 6; ++day) {
        for (InputRecord& record : bench::journalDay(day, 300'000, 5)) records.push_back(std::move(record));
    }
    records.push_back(InputRecord::make(Uuid::random(), 1.0, std::nullopt, "2001-01-01", "UTC", {"ÉDITEUR", "x.e"},
                                        {{"Straße ", TextOrigin::input}, {"CAFE\u0301 ﬁle", TextOrigin::paste}}, true));
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"", "zebrafish"}, {"", "放风筝"},      {"", "CAFÉ"},     {"", "cafe"},        {"", "strasse"},
        {"", "file"},      {"", "éditeur"},     {"", "GIT REBASE"}, {"", "https://"},  {"", "👍"},
        {"", "，然后"},    {"", "\u0301"},      {"", ""},         {"com.slack.Slack", "会议"},
        {"com.slack.Slack", ""}, {"", "e s"},   {"", "E\u0301"},  {"", "微信"},        {"", "ıd"},
        {"", "ZEBRAFISH"}, {"", "kite"},        {"", "放风"},     {"", "a fish"},      {"", "git REBASE"},
        {"", "fish"},      {"", "ab"},          {"", "か"},       {"", "䷀䷁"},         {"", "风筝"},
        {"", "a\u0301"},   {"", "😀a"},         {"", "ｚ"},
    };
    // Records made of pieces that fold in every way, around the words searched for.
    const std::vector<std::string> pieces = {
        "zebrafish", "ZebraFish", "zébrafish", "ze\u0301brafish", "zebra\uFB01sh", "ｚebrafish", "\u212Aite",
        "放风筝", "放\u0301风筝", "放風筝", "\uF900", "cafe\u0301", "CAFÉ", "Straße", "ガ", "❤️", "，然后", " ", "\n",
        "A", "é", "\u0345", "\u302A", "😀", "🚀", "İd", "ıd", "e s", "E\u0301", "微信", "https://", "GIT rebase",
        "😀\uFE0F", "\uFE0F", "a\uFE0F", "e\u0301\u0301", "䷀", "\u0301䷁", "か", "が", "ｶﾞ", "b", "fi\u0301sh",
    };
    std::mt19937 random(29);
    for (int i = 0; i < 3'000; ++i) {
        std::vector<TextRun> runs(1 + random() % 2);
        for (TextRun& run : runs) {
            for (size_t count = 1 + random() % 6; count > 0; --count) run.text += pieces[random() % pieces.size()];
        }
        records.push_back(InputRecord::make(Uuid::random(), 1.0, std::nullopt, "2001-01-01", "UTC",
                                            {pieces[random() % pieces.size()], "x.e"}, std::move(runs), true));
    }
    for (const auto& [app, query] : queries) {
        RecordQuery filter(app, query);
        for (const InputRecord& record : records) {
            const bool expected = plainMatches(record, app, query);
            ASSERT_EQ(filter.matches(record), expected) << app << " / " << query << " / " << record.text();
            ASSERT_EQ(record.matches(app, query), expected);
        }
    }
}

}  // namespace
}  // namespace brantle
