// Masking on read with its cheap pre-check against running the pattern over every record, on
// generated journals with credentials and near misses typed into them.
#include <gtest/gtest.h>

#include <unicode/regex.h>

#include <memory>
#include <random>

#include "Core/CredentialRedaction.h"
#include "Core/RecordExport.h"
#include "Core/UnicodeText.h"
#include "Platform/Store/RecordStore.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

// Every match of the pattern replaced by the placeholder, over the record's whole text.
std::string maskedByThePattern(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    static const std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(std::string(CredentialRedaction::pattern())), 0, parseError, status));
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    icu::UnicodeString out;
    int32_t position = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int group = matcher->start(1, status) >= 0 ? 1 : 0;
        out.append(input, position, matcher->start(group, status) - position);
        out.append(icu::UnicodeString::fromUTF8(std::string(CredentialRedaction::kPlaceholder)));
        position = matcher->end(group, status);
    }
    out.append(input, position, input.length() - position);
    std::string result;
    out.toUTF8String(result);
    return result;
}

// A generated journal with credentials and near misses typed into some records: what reading
// a day masks equals running the pattern over every record.
TEST(ReadMaskingDifferential, MaskingOnReadEqualsThePatternOverEveryRecord) {
    const std::vector<std::string> insertions = {
        " sk-proj-abcDEF123 ", "task-list", " sk-aaaaaaaaaaaaaaaaaaaa ", "sk-short", "xsk-aaaaaaaaaaaaaaaaaaaaaa",
        " AKIAABCDEFGHIJKLMNOP", "AKIAABC", "-AKIAABCDEFGHIJKLMNOP", "https://user:pa55@example.com/x",
        "https://user@example.com", "http://a:b c@d", "ftp://:x@y", "://u:p@", "-----BEGIN RSA PRIVATE KEY-----\nabc",
        "-----BEGIN PUBLIC KEY-----", "ghp_x", "_ghp_x", "github_pat_11", "xoxb-1-2", "hf_", "glpat-",
        "npm_abcdefghijklmnopqrstuvwxyz0123456789", "AIzaSyA-1234567890abcdefghijklmnopqrstu", "sk_live_",
        "rk_live_0123456789abcdefghijklmn", "https://例子:密码@例子.中国", "https://u:p@\u3000", "Ｕ://a:b@c",
    };
    std::mt19937 random(23);
    size_t masks = 0;
    for (int day = 0; day < 8; ++day) {
        std::vector<InputRecord> records = bench::journalDay(day, 200'000, 11);
        for (InputRecord& record : records) {
            if (random() % 3 != 0) continue;
            TextRun& run = record.runs[random() % record.runs.size()];
            run.text.insert(random() % (run.text.size() + 1), insertions[random() % insertions.size()]);
            // Inserting may split a character: keep the text well-formed, as a file's is.
            run.text = toUTF8(toUTF16(run.text));
            record.isFinal = random() % 5 != 0;
        }
        const std::string file = RecordExport::markdown(records, "输入记录 · " + records.front().day);
        auto plain = RecordExport::records(file);
        ASSERT_TRUE(plain.hasValue());
        auto read = RecordStore::recordsOfDailyFile(file, records.front().day);
        ASSERT_TRUE(read.hasValue());
        ASSERT_EQ(read->size(), plain->size());
        for (size_t i = 0; i < read->size(); ++i) {
            const InputRecord& original = (*plain)[i];
            const std::string masked = (*read)[i].text();
            const std::string expected = maskedByThePattern(original.text());
            if (original.isFinal) {
                ASSERT_EQ(masked, expected) << original.text();
            } else if (masked != expected) {
                // A record being typed may also lose a credential in the making at its end.
                const std::string placeholder(CredentialRedaction::kPlaceholder);
                ASSERT_TRUE(masked.ends_with(placeholder)) << original.text();
                ASSERT_EQ(masked.substr(0, masked.size() - placeholder.size()),
                          expected.substr(0, masked.size() - placeholder.size())) << original.text();
            }
            masks += masked != original.text() ? 1u : 0u;
        }
    }
    EXPECT_GT(masks, 0u);  // the insertions do hold credentials
}

}  // namespace
}  // namespace brantle
