#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <array>
#include <random>

#include "Core/CredentialRedaction.h"
#include "Core/InputRecord.h"
#include "FormatTestSupport.h"

namespace brantle {
namespace {

using testing::recordWith;

const std::string kMask = "[已隐藏密钥]";
constexpr TextOrigin I = TextOrigin::input;
constexpr TextOrigin P = TextOrigin::paste;
constexpr TextOrigin U = TextOrigin::unconfirmed;

InputRecord finished(std::vector<TextRun> runs) {
    InputRecord record = recordWith(std::move(runs));
    record.isFinal = true;
    return record;
}

// Masking of a finished record.
std::vector<TextRun> redacted(std::vector<TextRun> runs) { return finished(std::move(runs)).redactingCredentials().runs; }

// Masking of a record that is still being typed.
std::string redactedWhileTyping(const std::string& text) {
    return recordWith({{text, I}}).redactingCredentials().text();
}

const std::string kPEMBody = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\nBKcwggSjAgEAAoIBAQC7\n";

TEST(CredentialRedaction, MasksWhatLooksLikeACredential) {
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
        std::vector<TextRun> expected;
    };
    const std::string aws = "AKIAIOSFODNN7EXAMPLE";
    const std::string github = "ghp_16C7e42F292c6912E7710c838347Ae178B4a";
    const std::vector<Case> cases = {
        {"no credential", {{"hello sk- world", I}, {"", P}}, {{"hello sk- world", I}, {"", P}}},
        {"AWS identifier mid-sentence, the 17th character stays",
         {{"my key " + aws + "Q9 is old", I}}, {{"my key " + kMask + "Q9 is old", I}}},
        {"temporary AWS identifier", {{"ASIAY34FZKBOKMUTVV7A", I}}, {{kMask, I}}},
        {"AWS identifier needs 16 upper-case letters or digits",
         {{"AKIAIOSFODNN7EXAMPLe", I}}, {{"AKIAIOSFODNN7EXAMPLe", I}}},
        {"token glued to a word", {{"x" + github, I}}, {{"x" + github, I}}},
        {"token after a hyphen or underscore", {{"-" + github + " _" + github, I}},
         {{"-" + github + " _" + github, I}}},
        {"token after a space ends at the first other character",
         {{"x " + github + ".next", I}}, {{"x " + kMask + ".next", I}}},
        {"token after punctuation, a line start and non-ASCII text",
         {{"(" + github + ")\n" + github + "\n密钥" + github, I}},
         {{"(" + kMask + ")\n" + kMask + "\n密钥" + kMask, I}}},
        {"a bare prefix is masked", {{"ghp_", I}}, {{kMask, I}}},
        {"generic secret key, 19 characters", {{"sk-" + std::string(19, 'a'), I}},
         {{"sk-" + std::string(19, 'a'), I}}},
        {"generic secret key, 20 characters", {{"sk-" + std::string(20, 'a') + "!", I}},
         {{kMask + "!", I}}},
        {"underscore test keys and short live keys stay", {{"sk_live_abc sk_test_" + std::string(30, 'a'), I}},
         {{"sk_live_abc sk_test_" + std::string(30, 'a'), I}}},
        {"two credentials in one run", {{"a " + aws + " b xoxb-123-abc c", U}},
         {{"a " + kMask + " b " + kMask + " c", U}}},
        {"key block pasted between typed runs",
         {{"before\n", I},
          {"-----BEGIN RSA PRIVATE KEY-----\n" + kPEMBody + "-----END RSA PRIVATE KEY-----", P},
          {"\nafter", I}},
         {{"before\n", I}, {kMask, P}, {"\nafter", I}}},
        {"key block without an end marker runs to the end",
         {{"x-----BEGIN OPENSSH PRIVATE KEY-----\n" + kPEMBody, I}, {"more", P}},
         {{"x" + kMask, I}}},
        {"key block ends at the first end marker",
         {{"-----BEGIN PRIVATE KEY-----a-----END PRIVATE KEY-----b-----END PRIVATE KEY-----", I}},
         {{kMask + "b-----END PRIVATE KEY-----", I}}},
        {"key block of an unusual kind",
         {{"-----BEGIN ENCRYPTED EC2 PRIVATE KEY-----z-----END ENCRYPTED EC2 PRIVATE KEY----- ok", I}},
         {{kMask + " ok", I}}},
        {"public keys and certificates stay",
         {{"-----BEGIN PUBLIC KEY-----\nx\n-----END PUBLIC KEY-----\n-----BEGIN CERTIFICATE-----", I}},
         {{"-----BEGIN PUBLIC KEY-----\nx\n-----END PUBLIC KEY-----\n-----BEGIN CERTIFICATE-----", I}}},
        {"lower-case key block marker stays", {{"-----BEGIN rsa PRIVATE KEY-----\nx", I}},
         {{"-----BEGIN rsa PRIVATE KEY-----\nx", I}}},
        {"token typed in part and pasted in part",
         {{"token: ghp_16C7e42F", I}, {"292c6912E7710c8", P}},
         {{"token: " + kMask, I}}},
        {"the pasted part keeps what follows the token",
         {{"token: ghp_16C7e42F", I}, {"292c6912E7710c8 and more", P}},
         {{"token: " + kMask, I}, {" and more", P}}},
        {"a token across three runs", {{"a sk-proj-", I}, {"abc", P}, {"def b", U}},
         {{"a " + kMask, I}, {" b", U}}},
        {"runs after a credential keep their origins unmerged",
         {{aws, I}, {"x", P}, {"y", P}}, {{kMask, I}, {"x", P}, {"y", P}}},
        {"empty runs are dropped once anything is masked", {{"", I}, {aws, P}, {"", U}},
         {{kMask, P}}},
        {"offsets count UTF-16 units", {{"😀👨‍👩‍👧 " + aws, I}, {"😀 ok", P}},
         {{"😀👨‍👩‍👧 " + kMask, I}, {"😀 ok", P}}},
        {"a credential right after a run boundary", {{"x ", I}, {aws + "\n", P}},
         {{"x ", I}, {kMask + "\n", P}}},
        {"a credential glued across a run boundary stays", {{"word", I}, {github, P}},
         {{"word", I}, {github, P}}},
    };
    for (const Case& c : cases) EXPECT_EQ(redacted(c.runs), c.expected) << c.what;
}

TEST(CredentialRedaction, EveryListedPrefixIsMasked) {
    for (const std::string prefix :
         {"sk-proj-", "sk-svcacct-", "sk-admin-", "sk-ant-api03-", "sk-live-", "sk-test-", "ghp_",
          "gho_", "ghu_", "ghs_", "ghr_", "github_pat_", "xoxb-", "xapp-", "xoxp-", "xoxe-",
          "xoxs-", "xoxr-"}) {
        EXPECT_EQ(redacted({{"key: " + prefix + "A1_b-2;", I}}),
                  (std::vector<TextRun>{{"key: " + kMask + ";", I}}))
            << prefix;
    }
}

TEST(CredentialRedaction, SizedKeysNeedTheirLength) {
    struct Case {
        std::string prefix;
        std::string tailCharacter;  // one that belongs to the tail
        size_t length;              // the shortest tail that is masked
        std::string outside;        // a character the tail may not hold
    };
    const std::vector<Case> cases = {
        {"sk_live_", "a", 24, "_"}, {"rk_live_", "Z", 24, "-"}, {"glpat-", "x", 20, "."},
        {"npm_", "7", 36, "_"},    {"hf_", "q", 34, "_"},     {"AIza", "S", 35, "."},
    };
    for (const Case& c : cases) {
        std::string shortTail;
        for (size_t i = 0; i + 1 < c.length; ++i) shortTail += c.tailCharacter;
        const std::string fullTail = shortTail + c.tailCharacter;
        EXPECT_EQ(redacted({{"k=" + c.prefix + fullTail + " z", I}}), (std::vector<TextRun>{{"k=" + kMask + " z", I}}))
            << c.prefix;
        EXPECT_EQ(redacted({{"k=" + c.prefix + shortTail + " z", I}}),
                  (std::vector<TextRun>{{"k=" + c.prefix + shortTail + " z", I}}))
            << c.prefix << " one short";
        EXPECT_EQ(redacted({{"k=" + c.prefix + shortTail + c.outside + " z", I}}),
                  (std::vector<TextRun>{{"k=" + c.prefix + shortTail + c.outside + " z", I}}))
            << c.prefix << " with " << c.outside;
        EXPECT_EQ(redacted({{"x" + c.prefix + fullTail, I}}), (std::vector<TextRun>{{"x" + c.prefix + fullTail, I}}))
            << c.prefix << " glued to a word";
    }
    // Identifiers that merely start like a token stay.
    for (const std::string text : {"npm_config_cache npm_package_name", "hf_hub_download(repo_id)",
                                   "see sk_live_ and rk_live_ keys", "AIzaSy"}) {
        EXPECT_EQ(redacted({{text, I}}), (std::vector<TextRun>{{text, I}})) << text;
    }
}

TEST(CredentialRedaction, OpenPGPPrivateKeyBlocks) {
    const std::string block = "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBF0=\n-----END PGP PRIVATE KEY BLOCK-----";
    EXPECT_EQ(redacted({{"key:\n" + block + "\nthanks", P}}), (std::vector<TextRun>{{"key:\n" + kMask + "\nthanks", P}}));
    const std::string publicBlock = "-----BEGIN PGP PUBLIC KEY BLOCK-----\nmQINBF0=\n-----END PGP PUBLIC KEY BLOCK-----";
    EXPECT_EQ(redacted({{publicBlock, P}}), (std::vector<TextRun>{{publicBlock, P}}));
}

TEST(CredentialRedaction, PasswordsInURLs) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"postgres://admin:s3cr:et@db.example.com/app", "postgres://admin:" + kMask + "@db.example.com/app"},
        {"clone https://bob:hunter2@git.example.org/x.git now", "clone https://bob:" + kMask + "@git.example.org/x.git now"},
        {"https://user@example.com/", "https://user@example.com/"},              // no password
        {"https://user:@example.com/", "https://user:@example.com/"},            // empty password
        {"https://example.com:8080/a@b", "https://example.com:8080/a@b"},        // a port, then a path
        {"ftp://a b:c@d", "ftp://a b:c@d"},                                      // not one URL
        {"mail me: x@y.org at 10:30@home", "mail me: x@y.org at 10:30@home"},    // no "://"
        {"https://ghp_abc:pw@h", "https://" + kMask + ":" + kMask + "@h"},       // token as user name
    };
    for (const Case& c : cases) EXPECT_EQ(redacted({{c.text, I}}), (std::vector<TextRun>{{c.expected, I}})) << c.text;
}

// A text the matcher could once not check to its end: nested repetition in the key block's
// begin line ran out of backtracking stack, and what came after was written unmasked.
TEST(CredentialRedaction, HugeTextIsCheckedToItsEnd) {
    std::string text = "-----BEGIN ";
    for (int i = 0; i < 300'000; ++i) text += "A ";
    const std::string aws = "AKIAIOSFODNN7EXAMPLE";
    const std::string github = "ghp_16C7e42F292c6912E7710c838347Ae178B4a";
    text += "\n" + aws + " and " + github + " end";
    const std::string masked = redacted({{text, P}}).at(0).text;
    EXPECT_EQ(masked.find(aws), std::string::npos);
    EXPECT_EQ(masked.find(github), std::string::npos);
    EXPECT_EQ(masked, text.substr(0, text.find('\n') + 1) + kMask + " and " + kMask + " end");
}

// While a record is open, a token that may still become a credential is not written in part.
TEST(CredentialRedaction, CredentialBeingTypedIsMasked) {
    const std::string aws = "AKIA3CGA4O2XCSOHDMMQ";
    for (size_t typed = 4; typed < aws.size(); ++typed) {
        EXPECT_EQ(redactedWhileTyping("key " + aws.substr(0, typed)), "key " + kMask) << typed;
    }
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"export KEY=sk-abc", "export KEY=" + kMask},
        {"npm_a1b2", kMask},
        {"token hf_AbC", "token " + kMask},
        {"-----BEGIN OPENSSH PRIV", kMask},
        {"x -----BEGIN PGP PRIVATE KEY BLOCK--", "x " + kMask},
        {"https://bob:hunt", "https://bob:" + kMask},
        // Finished tokens and ordinary words are left as they are.
        {"the sk-learn package", "the sk-learn package"},
        {"AKIA is a prefix.", "AKIA is a prefix."},
        {"lower AKIAabc", "lower AKIAabc"},
        {"ask-me", "ask-me"},
        {"-----BEGIN CERTIFICATE-----", "-----BEGIN CERTIFICATE-----"},
        {"https://example.com/a:b", "https://example.com/a:b"},
        {"npm_config_cache", "npm_config_cache"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactedWhileTyping(c.text), c.expected) << c.text;
    // Once finished, the ordinary rules apply.
    EXPECT_EQ(redacted({{"key AKIA3CGA", I}}), (std::vector<TextRun>{{"key AKIA3CGA", I}}));
}

TEST(CredentialRedaction, KeepsEverythingButTheRuns) {
    InputRecord record = recordWith({{"AKIAIOSFODNN7EXAMPLE", P}});
    record.isFinal = true;
    InputRecord masked = record.redactingCredentials();
    ASSERT_NE(masked.runs, record.runs);
    masked.runs = record.runs;
    EXPECT_EQ(masked, record);
}

TEST(CredentialRedaction, LongKeyBlockWithoutEndMarker) {
    std::string block = "-----BEGIN PRIVATE KEY-----\n";
    while (block.size() < 400'000) block += kPEMBody;
    EXPECT_EQ(redacted({{"a ", I}, {block, P}}), (std::vector<TextRun>{{"a ", I}, {kMask, P}}));
}

// The literal pre-check may say "maybe" too often, never "no" for a text the pattern matches.
TEST(CredentialRedaction, PreCheckNeverHidesAMatch) {
    const std::vector<std::string> pieces = {
        "sk", "-", "_", "k", "s", "gh", "p", "o", "u", "r", "github", "pat", "xo", "x", "a",
        "b", "e", "ap", "AK", "AS", "IA", "A", "K", "S", "I", "0123", "ABCDEFGHIJKL", "-----",
        "BEGIN", "END", " ", "PRIVATE", "KEY", "RSA", "\n", "é", "😀", "proj", "svcacct", "ant",
        "api03", "live", "test", "admin", "sk-", "ghp_", "xoxs-", "AKIA", "ABCDEFGHIJKLMNOP",
        "-----BEGIN ", "PRIVATE KEY-----", "aaaaaaaaaaaaaaaaaaaa", "sk_live_", "rk_live_", "glpat-",
        "npm_", "hf_", "AIza", "xoxr-", "BLOCK", "PGP", "://", "user", ":", "pw", "@", "/", "https"};
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(std::string(CredentialRedaction::pattern())), 0, parseError,
        status));
    ASSERT_TRUE(U_SUCCESS(status));
    std::mt19937 random(11);
    int matched = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(1, 14)(random);
        for (int j = 0; j < count; ++j) {
            text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        }
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
        if (matcher->find()) {
            ++matched;
            ASSERT_TRUE(CredentialRedaction::mightContainCredential(text)) << text;
        }
    }
    EXPECT_GT(matched, 1000);  // the pieces do make credentials
}

// The pre-check passes over long texts in steps of several bytes and looks at the last bytes
// apart: a credential is found wherever it stands against those steps, and a near miss
// (a sized key one character short) is ruled out wherever it stands.
TEST(CredentialRedaction, PreCheckFindsACredentialAtEveryOffset) {
    constexpr std::array<size_t, 6> kSpacesAfter = {0, 1, 15, 16, 33, 64};
    const std::vector<std::string> credentials = {
        "ghp_abc", "xoxb-1", "AKIAABCDEFGHIJKLMNOP", "-----BEGIN ", "https://user:pw@host", "sk-ant-api03-x",
    };
    for (const std::string& credential : credentials) {
        for (size_t before = 0; before <= 140; ++before) {
            for (size_t after : kSpacesAfter) {
                const std::string text = std::string(before, ' ') + credential + std::string(after, ' ');
                ASSERT_TRUE(CredentialRedaction::mightContainCredential(text))
                    << credential << " after " << before << " bytes, before " << after;
            }
        }
    }
    const std::string nearMiss = "AKIAABCDEFGHIJKLMNO";  // 15 characters after the prefix, not 16
    for (size_t before = 0; before <= 140; ++before) {
        for (size_t after : kSpacesAfter) {
            const std::string text = std::string(before, ' ') + nearMiss + std::string(after, ' ');
            ASSERT_FALSE(CredentialRedaction::mightContainCredential(text))
                << "after " << before << ", before " << after;
        }
    }
}

}  // namespace
}  // namespace brantle
