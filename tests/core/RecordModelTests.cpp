#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>

#include "Core/InputRecord.h"
#include "Core/RecordJSON.h"
#include "Core/TextSearch.h"
#include "Core/TimeZones.h"

namespace brantle {
namespace {

InputRecord sampleRecord(std::vector<TextRun> runs, AppIdentity app = {"Editor", "x.editor"}) {
    return InputRecord::make(*Uuid::parse("6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A"), 736237407.5,
                             736237443.25, std::nullopt, "Asia/Shanghai", std::move(app),
                             std::move(runs), true);
}

TEST(RecordModel, TextAndContainsPaste) {
    struct Case {
        std::vector<TextRun> runs;
        std::string text;
        bool containsPaste;
    };
    const std::vector<Case> cases = {
        {{{"ab", TextOrigin::input}, {"cd", TextOrigin::paste}}, "abcd", true},
        {{{"ab", TextOrigin::input}, {"cd", TextOrigin::unconfirmed}}, "abcd", false},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        const InputRecord record = sampleRecord(c.runs);
        EXPECT_EQ(record.text(), c.text);
        EXPECT_EQ(record.containsPaste(), c.containsPaste) << c.text;
    }
}

TEST(RecordModel, DayKeyFollowsTheZone) {
    // 2024-03-01 00:30 at UTC+8 is 2024-02-29 16:30 UTC.
    const Instant instant = 730917000.0;
    EXPECT_EQ(dayKey(instant, "Asia/Shanghai"), "2024-03-01");
    EXPECT_EQ(dayKey(instant, "UTC"), "2024-02-29");
    EXPECT_EQ(dayKey(instant, "America/New_York"), "2024-02-29");
}

TEST(RecordModel, DayKeyUsesAsciiDigitsWhateverTheLocale) {
    icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("ar_EG@numbers=arab;calendar=islamic"), status);
    EXPECT_EQ(dayKey(730917000.0, "Asia/Tokyo"), "2024-03-01");
    icu::Locale::setDefault(saved, status);
}

TEST(RecordModel, MakeFillsAbsentFields) {
    setenv("TZ", "Asia/Tokyo", 1);
    const InputRecord unknownZone = InputRecord::make(Uuid::random(), 730917000.0, std::nullopt,
                                                      std::nullopt, "Mars/Olympus", {}, {}, false);
    EXPECT_EQ(unknownZone.updatedAt, 730917000.0);
    EXPECT_EQ(unknownZone.day, "2024-03-01");  // in the current zone, Tokyo
    EXPECT_EQ(unknownZone.timeZoneID, "Mars/Olympus");
    setenv("TZ", "UTC", 1);

    const InputRecord given = InputRecord::make(Uuid::random(), 1.0, 2.0, std::string("2001-01-01"),
                                                "UTC", {}, {}, false);
    EXPECT_EQ(given.updatedAt, 2.0);
    EXPECT_EQ(given.day, "2001-01-01");
}

TEST(RecordModel, MatchesAppAndQuery) {
    const InputRecord record =
        sampleRecord({{"my café", TextOrigin::input}}, AppIdentity{"Notizblock Straße", "x.notes"});
    struct Case {
        std::string appID;
        std::string query;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"", "", true},
        {"x.notes", "", true},
        {"x.note", "", false},
        {"X.NOTES", "", false},
        {"", "CAFE", true},
        {"", "Café", true},
        {"", "cafe\xCC\x81", true},  // decomposed query
        {"", "my ", true},
        {"", " my", false},  // not trimmed
        {"", "my  café", false},
        {"", "strasse", true},  // only in the application's name
        {"", "notizblock", true},
        {"x.other", "café", false},
        {"", "tea", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record.matches(c.appID, c.query), c.matches) << c.appID << " / " << c.query;
    }
}

TEST(RecordModel, FoldedSearchFoldsTextAndQueryAlike) {
    struct Case {
        const char* text;
        const char* query;
        bool found;
    };
    const Case cases[] = {
        {"Straße", "STRASSE", true},
        {"ﬁle", "FILE", true},
        {"Cafe\u0301 au lait", "café", true},  // decomposed text, precomposed query
        {"日本語", "本語", true},
        {"日本語", "語日", false},
        {"\u4e00\u4e01", "\u4e01", true},
        {"\u4e00", "\u4e01", false},           // UTF-8 differing in the last byte only
        {"abc", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldedContains(foldedForSearch(c.text), foldedForSearch(c.query)), c.found)
            << c.text << " / " << c.query;
    }
}

TEST(RecordModel, EqualityIsExactForInstantsAndCanonicalForText) {
    const InputRecord a = sampleRecord({{"caf\xC3\xA9", TextOrigin::input}});
    InputRecord b = sampleRecord({{"cafe\xCC\x81", TextOrigin::input}});
    EXPECT_EQ(a, b);
    b.updatedAt += 1e-6;
    EXPECT_NE(a, b);
    InputRecord c = a;
    c.runs[0].origin = TextOrigin::paste;
    EXPECT_NE(a, c);
}

TEST(RecordModel, UuidParsesAnyCaseAndWritesUpperCase) {
    const auto lower = Uuid::parse("6b8e1c2a-0d4f-4e5b-9a7c-1f2e3d4c5b6a");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->string(), "6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A");
    for (const char* bad : {"", "6B8E1C2A0D4F4E5B9A7C1F2E3D4C5B6A", "6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6G",
                            "6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A0", "6B8E1C2A+0D4F-4E5B-9A7C-1F2E3D4C5B6A",
                            "G6B8E1C2-0D4F-4E5B-9A7C-1F2E3D4C5B6A", "6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6 "}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
    const Uuid random = Uuid::random();
    EXPECT_EQ(random.string()[14], '4');
    EXPECT_NE(std::string("89AB").find(random.string()[19]), std::string::npos);
    EXPECT_NE(Uuid::random(), random);
}

TEST(RecordModel, JSONRoundTripsAndChecksKeys) {
    const InputRecord record = sampleRecord({{"Hi,\nsee below", TextOrigin::input},
                                             {"world", TextOrigin::paste}});
    for (InstantEncoding encoding : {InstantEncoding::referenceSeconds, InstantEncoding::iso8601}) {
        nlohmann::json json = recordJSON(record, encoding);
        EXPECT_EQ(json["id"], "6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A");
        json["unknown"] = 42;
        json["id"] = "6b8e1c2a-0d4f-4e5b-9a7c-1f2e3d4c5b6a";
        auto decoded = recordFromJSON(json, encoding);
        ASSERT_TRUE(decoded) << decoded.error();
        if (encoding == InstantEncoding::referenceSeconds) {
            EXPECT_EQ(*decoded, record);
        } else {
            EXPECT_EQ(decoded->startedAt, 736237407.0);  // whole seconds
            EXPECT_EQ(decoded->runs, record.runs);
        }
    }
    EXPECT_EQ(recordJSON(record, InstantEncoding::iso8601)["startedAt"], "2024-05-01T06:23:27Z");

    const nlohmann::json good = recordJSON(record, InstantEncoding::referenceSeconds);
    auto without = [&](const char* key) {
        nlohmann::json j = good;
        j.erase(key);
        return j;
    };
    nlohmann::json typedOrigin = good;
    typedOrigin["runs"][0]["origin"] = "typed";
    nlohmann::json noAppName = good;
    noAppName["app"].erase("name");
    for (const nlohmann::json& bad : {without("isFinal"), without("id"), without("runs"), typedOrigin,
                                      noAppName}) {
        EXPECT_FALSE(recordFromJSON(bad, InstantEncoding::referenceSeconds)) << bad.dump();
    }
}

TEST(RecordModel, TextOriginRawValuesAreExact) {
    EXPECT_EQ(textOriginFromRaw("paste"), TextOrigin::paste);
    EXPECT_EQ(textOriginFromRaw("unconfirmed"), TextOrigin::unconfirmed);
    EXPECT_FALSE(textOriginFromRaw("Input"));
    EXPECT_FALSE(textOriginFromRaw("typed"));
}

}  // namespace
}  // namespace brantle
