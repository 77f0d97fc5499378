// JSON Lines written record by record against the whole-document writer built on nlohmann's
// objects that they replace, on a generated journal; instants formatted by hand against ICU.
#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <random>

#include "Core/RecordExport.h"
#include "Core/RecordExportOrder.h"
#include "Core/RecordJSON.h"
#include "Core/TimeZones.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

// JSON Lines as the export wrote them before: a document of nlohmann objects per record.
std::string plainJSONLines(const std::vector<InputRecord>& records) {
    std::string out;
    for (const InputRecord* record : RecordExport::byStartTime(records)) {
        const nlohmann::json line = {
            {"record", recordJSON(*record, InstantEncoding::iso8601)},
            {"schemaVersion", 1},
        };
        out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += '\n';
    }
    return out;
}

std::vector<InputRecord> generatedDays(int days, std::uint64_t bytesPerDay, std::uint32_t seed) {
    std::vector<InputRecord> records;
    for (int day = 0; day < days; ++day) {
        for (InputRecord& record : bench::journalDay(day, bytesPerDay, seed)) records.push_back(std::move(record));
    }
    return records;
}

TEST(ExportDifferential, JSONLinesEqualTheDocumentWriterOnAGeneratedJournal) {
    const std::vector<InputRecord> records = generatedDays(20, 250'000, 3);
    ASSERT_EQ(RecordExport::jsonl(records), plainJSONLines(records));
}

// Texts JSON must escape or may not: every control character, quotes and backslashes, DEL,
// the C1 controls, separators JavaScript minds, and bytes that are not UTF-8 (replaced).
TEST(ExportDifferential, JSONLinesEscapeEveryStringAsTheDocumentWriterDoes) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    const std::vector<std::string> texts = {
        controls, "\"quoted\" \\ back\\slash", "\x7F", "\u0085\u2028\u2029", "\xC3", "ok\xFFnot", "\xED\xA0\x80",
        "", "𝄞 emoji 😀", "a/b", "\\u0041",
    };
    // Each of those bytes at every place of texts read sixteen bytes at a time, beside spaces
    // and characters of more than one byte.
    std::vector<std::string> placed = texts;
    for (size_t at = 0; at < 36; ++at) {
        for (const char byte : {'"', '\\', '\n', '\x1F', '\x01', ' '}) {
            std::string text(36, 'a');
            text[at] = byte;
            placed.push_back(text);
            placed.push_back("é 中" + text + "\x7F");
        }
    }
    std::vector<InputRecord> records;
    for (const std::string& text : placed) {
        records.push_back(InputRecord::make(Uuid::random(), 1.5, 2.25, text, text, {text, text},
                                            {{text, TextOrigin::input}, {text, TextOrigin::unconfirmed}}, false));
    }
    ASSERT_EQ(RecordExport::jsonl(records), plainJSONLines(records));
}

// Instants at the edges of days, seconds and the hand-formatted range, fractional and
// negative, and random ones across it.
TEST(ExportDifferential, InstantsFormatAsICUFormatsThem) {
    std::vector<Instant> instants = {0.0, -0.001, 0.999, -1.0, 59.999999, 86399.9999999, 86400.0, -978307200.0,
                                     -3187296000.0, -3187296000.001, 252423993600.0 - 978307200.0 - 0.0005,
                                     252423993600.0, 1e12, -1e12, 736257600.0, 5e-324, 1.0 / 3.0};
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> anyInstant(-3.3e9, 2.6e11);
    std::uniform_int_distribution<int64_t> wholeSeconds(-3'300'000'000LL, 260'000'000'000LL);
    for (int i = 0; i < 100'000; ++i) {
        instants.push_back(anyInstant(random));
        instants.push_back(static_cast<double>(wholeSeconds(random)));
        instants.push_back(static_cast<double>(wholeSeconds(random)) - 0.0004);
    }
    for (const Instant instant : instants) {
        std::string fast;
        appendISO8601UTC(fast, instant);
        ASSERT_EQ(fast, iso8601UTC(instant)) << std::hexfloat << instant;
    }
}

// The time of day that heads each record listed, worked out from the zone's offsets, against
// ICU's formatter: zones with daylight saving, half- and quarter-hour offsets, an unknown
// zone, instants at and around their changes, and random ones.
TEST(ExportDifferential, TimesOfDayFormatAsICUFormatsThem) {
    const std::vector<std::string> zones = {"Asia/Shanghai", "America/New_York", "Europe/London", "Australia/Lord_Howe",
                                            "Asia/Kathmandu", "America/St_Johns", "Pacific/Chatham", "UTC",
                                            "Nowhere/Unknown", "Etc/GMT+12"};
    std::vector<Instant> instants = {0.0, -0.001, 59.9999, 86399.9999999, -978307200.0, -3187296000.0, 1e12, -1e12,
                                     252423993600.0 - 978307200.0 - 0.0005, 5e-324, 1.0 / 3.0};
    // Around the hours at which clocks change: 2024's changes in New York, London and Lord Howe.
    for (const Instant change : {731746800.0, 752306400.0, 733539600.0, 751683600.0, 734108400.0, 749835000.0}) {
        for (double step = -7200; step <= 7200; step += 59.5) instants.push_back(change + step);
    }
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> anyInstant(-3.3e9, 2.6e11);
    for (int i = 0; i < 20'000; ++i) instants.push_back(anyInstant(random));
    for (const std::string& zoneID : zones) {
        std::unique_ptr<icu::TimeZone> zone = timeZoneNamed(zoneID);
        if (!zone) zone.reset(icu::TimeZone::getGMT()->clone());
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat plain(icu::UnicodeString("HH:mm"), icu::Locale("en_US_POSIX"), status);
        ASSERT_TRUE(U_SUCCESS(status));
        plain.setTimeZone(*zone);
        for (const Instant instant : instants) {
            icu::UnicodeString shown;
            plain.format(icuDateFromInstant(instant), shown);
            std::string expected;
            shown.toUTF8String(expected);
            ASSERT_EQ(formatInstant(instant, "HH:mm", zoneID), expected) << zoneID << " " << std::hexfloat << instant;
        }
    }
}

}  // namespace
}  // namespace brantle
