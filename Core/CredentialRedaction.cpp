#include "CredentialRedaction.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InputRecord.h"
#include "UnicodeText.h"

namespace brantle {

namespace CredentialRedaction {

namespace {

// Published prefixes of API keys and tokens (see docs/credential-masking.md). A token is the
// prefix and any tail of ASCII letters, digits, "_" and "-".
constexpr std::array<std::string_view, 17> kVendorPrefixes = {
    "sk-proj-", "sk-svcacct-", "sk-admin-",  // OpenAI project, service-account, admin keys
    "sk-ant-api03-",                         // Anthropic API keys
    "sk-live-", "sk-test-",                  // live and test secret keys
    "ghp_", "gho_", "ghu_", "ghs_", "ghr_",  // GitHub personal, OAuth, user-to-server,
                                             // server-to-server and refresh tokens
    "github_pat_",                           // GitHub fine-grained personal access tokens
    "xoxb-", "xapp-", "xoxp-", "xoxe-", "xoxs-",  // Slack bot, app, user, refresh, session
};

// Every match starts with one of these texts (a vendor prefix starts with "sk-" or is listed).
constexpr std::array<std::string_view, 14> kMatchStarts = {
    "sk-", "ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_",
    "xoxb-", "xapp-", "xoxp-", "xoxe-", "xoxs-",
    "AKIA", "ASIA",
};
constexpr std::string_view kPEMStart = "-----BEGIN ";

std::string buildPattern() {
    std::string vendor;
    for (std::string_view prefix : kVendorPrefixes) {
        if (!vendor.empty()) vendor += '|';
        vendor += prefix;  // letters, digits, "_" and "-" only: nothing to escape
    }
    // Tokens count only when not glued to the end of a longer word; key blocks anywhere.
    // A block without an end marker runs to the end of the text.
    return "(?<![A-Za-z0-9_-])(?:(?:" + vendor +
           ")[A-Za-z0-9_-]*"
           "|sk-[A-Za-z0-9_-]{20,}"
           "|(?:AKIA|ASIA)[A-Z0-9]{16})"
           "|-----BEGIN (?:[A-Z0-9]+ )*PRIVATE KEY-----[\\s\\S]*?"
           "(?:-----END (?:[A-Z0-9]+ )*PRIVATE KEY-----|\\z)";
}

const std::string& patternText() {
    static const std::string text = buildPattern();
    return text;
}

// Compiled once; a compiled pattern may be shared between threads, its matchers may not.
const icu::RegexPattern& compiledPattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(patternText()), 0, parseError, status));
        if (U_FAILURE(status) || !made) std::abort();  // the pattern is a fixed text
        return made;
    }();
    return *compiled;
}

constexpr std::array<bool, 256> kStartBytes = [] {
    std::array<bool, 256> table{};
    for (std::string_view start : kMatchStarts) table[static_cast<unsigned char>(start[0])] = true;
    table[static_cast<unsigned char>(kPEMStart[0])] = true;
    return table;
}();

struct Match {
    int32_t start;
    int32_t end;
};

}  // namespace

std::string_view pattern() { return patternText(); }

bool mightContainCredential(std::string_view utf8) {
    const char* data = utf8.data();
    const size_t size = utf8.size();
    for (size_t i = 0; i < size; ++i) {
        if (!kStartBytes[static_cast<unsigned char>(data[i])]) continue;
        const std::string_view rest(data + i, size - i);
        for (std::string_view start : kMatchStarts) {
            if (rest.starts_with(start)) return true;
        }
        if (rest.starts_with(kPEMStart)) return true;
    }
    return false;
}

}  // namespace CredentialRedaction

InputRecord InputRecord::redactingCredentials() const {
    using namespace CredentialRedaction;
    if (!mightContainCredential(text())) return *this;

    // Each run converted on its own, so that run boundaries are exact UTF-16 offsets. The
    // matcher keeps a reference to this text, which therefore lives until it is done.
    std::vector<icu::UnicodeString> runTexts;
    runTexts.reserve(runs.size());
    icu::UnicodeString whole;
    for (const TextRun& run : runs) {
        runTexts.push_back(icu::UnicodeString::fromUTF8(
            icu::StringPiece(run.text.data(), static_cast<int32_t>(run.text.size()))));
        whole.append(runTexts.back());
    }

    std::vector<Match> matches;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiledPattern().matcher(whole, status));
    if (U_FAILURE(status) || !matcher) std::abort();  // out of memory
    while (matcher->find(status) && U_SUCCESS(status)) {
        matches.push_back({matcher->start(status), matcher->end(status)});
    }
    if (matches.empty()) return *this;

    static const icu::UnicodeString placeholder = icu::UnicodeString::fromUTF8(
        icu::StringPiece(kPlaceholder.data(), static_cast<int32_t>(kPlaceholder.size())));
    InputRecord redacted = *this;
    redacted.runs.clear();
    size_t current = 0;  // the first match not yet passed; carries over between runs
    int32_t runStart = 0;
    for (size_t index = 0; index < runs.size(); ++index) {
        const int32_t runEnd = runStart + runTexts[index].length();
        int32_t position = runStart;
        bool touched = false;
        icu::UnicodeString rewritten;
        while (current < matches.size() && matches[current].start < runEnd) {
            const Match& match = matches[current];
            touched = true;
            // A match that began in an earlier run already has its placeholder there.
            if (match.start >= position) {
                rewritten.append(whole, position, match.start - position);
                rewritten.append(placeholder);
            }
            position = std::min(match.end, runEnd);
            if (match.end > runEnd) break;
            ++current;
        }
        if (touched) {
            rewritten.append(whole, position, runEnd - position);
            if (!rewritten.isEmpty()) {
                std::string text;
                rewritten.toUTF8String(text);
                redacted.runs.push_back(TextRun{std::move(text), runs[index].origin});
            }
        } else if (!runs[index].text.empty()) {
            redacted.runs.push_back(runs[index]);  // kept byte for byte
        }
        runStart = runEnd;
    }
    return redacted;
}

}  // namespace brantle
