#include "CredentialRedaction.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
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
constexpr std::array<std::string_view, 18> kVendorPrefixes = {
    "sk-proj-", "sk-svcacct-", "sk-admin-",  // OpenAI project, service-account, admin keys
    "sk-ant-api03-",                         // Anthropic API keys
    "sk-live-", "sk-test-",                  // live and test secret keys
    "ghp_", "gho_", "ghu_", "ghs_", "ghr_",  // GitHub personal, OAuth, user-to-server,
                                             // server-to-server and refresh tokens
    "github_pat_",                           // GitHub fine-grained personal access tokens
    "xoxb-", "xapp-", "xoxp-", "xoxe-", "xoxs-", "xoxr-",  // Slack bot, app, user, refresh,
                                                            // session and refresh tokens
};

// Keys whose prefix alone is too common a text to mask: they count once the tail has a
// minimum length (and, for AWS identifiers, exactly that length).
struct SizedKey {
    std::string_view prefix;
    std::string_view tailSet;  // in ICU's syntax
    bool (*isTailCharacter)(char16_t);
    int minimumTail;
    bool exactLength;
};

bool isAsciiAlphanumeric(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
bool isTokenCharacter(char16_t c) { return isAsciiAlphanumeric(c) || c == u'_' || c == u'-'; }
bool isUpperOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

constexpr std::array<SizedKey, 9> kSizedKeys = {{
    {"sk-", "[A-Za-z0-9_-]", isTokenCharacter, 20, false},     // generic secret keys
    {"AKIA", "[A-Z0-9]", isUpperOrDigit, 16, true},            // AWS long-term key ids
    {"ASIA", "[A-Z0-9]", isUpperOrDigit, 16, true},            // AWS temporary key ids
    {"sk_live_", "[A-Za-z0-9]", isAsciiAlphanumeric, 24, false},  // Stripe live secret keys
    {"rk_live_", "[A-Za-z0-9]", isAsciiAlphanumeric, 24, false},  // Stripe restricted keys
    {"glpat-", "[A-Za-z0-9_-]", isTokenCharacter, 20, false},  // GitLab personal tokens
    {"npm_", "[A-Za-z0-9]", isAsciiAlphanumeric, 36, false},   // npm access tokens
    {"hf_", "[A-Za-z0-9]", isAsciiAlphanumeric, 34, false},    // Hugging Face tokens
    {"AIza", "[A-Za-z0-9_-]", isTokenCharacter, 35, false},    // Google API keys
}};

constexpr std::string_view kPEMStart = "-----BEGIN ";
// A user name and password in a URL: "scheme://user:password@host".
constexpr std::string_view kURLMarker = "://";

std::string buildPattern() {
    std::string tokens;
    for (std::string_view prefix : kVendorPrefixes) {
        if (!tokens.empty()) tokens += '|';
        tokens += prefix;  // letters, digits, "_" and "-" only: nothing to escape
    }
    tokens = "(?:" + tokens + ")[A-Za-z0-9_-]*";
    for (const SizedKey& key : kSizedKeys) {
        tokens += "|" + std::string(key.prefix) + std::string(key.tailSet) + "{" +
                  std::to_string(key.minimumTail) + (key.exactLength ? "}" : ",}");
    }
    // Tokens count only when not glued to the end of a longer word; key blocks anywhere. A
    // block without an end marker runs to the end of the text. No repetition is nested in
    // another, so the matcher's backtracking stays shallow whatever the text.
    const std::string blockLabel = "[A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----";
    return "(?<![A-Za-z0-9_-])(?:" + tokens + ")"
           "|-----BEGIN " + blockLabel + "[\\s\\S]*?(?:-----END " + blockLabel + "|\\z)"
           // Only the password (group 1) is masked.
           "|:(?<=://[^\\s/?#@:]{1,256}:)([^\\s/?#@]+)@";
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

// What the pre-check must see after a literal for the pattern to match there.
enum class After { anything, sizedTail, urlPassword };

// A literal the pre-check looks for, found through its anchor: the first byte of it that is
// "-", "_", ":" or "A". Every literal has one, and none of the four is part of a multi-byte
// character, so text without them (most Chinese text) is passed over eight bytes at a time.
struct AnchoredLiteral {
    std::string_view text;
    size_t anchor;  // offset of the anchor byte in `text`
    After after;
    bool standsAlone;                         // a token: not glued to the end of a longer word
    bool (*isTailCharacter)(char16_t) = nullptr;  // for sized keys
    int minimumTail = 0;
};

constexpr std::string_view kAnchorBytes = "-_:A";

std::vector<AnchoredLiteral> anchoredLiterals() {
    const auto anchorOf = [](std::string_view literal) { return literal.find_first_of(kAnchorBytes); };
    std::vector<AnchoredLiteral> all;
    for (std::string_view prefix : kVendorPrefixes) all.push_back({prefix, anchorOf(prefix), After::anything, true});
    for (const SizedKey& key : kSizedKeys) {
        all.push_back({key.prefix, anchorOf(key.prefix), After::sizedTail, true, key.isTailCharacter, key.minimumTail});
    }
    all.push_back({kPEMStart, 0, After::anything, false});
    all.push_back({kURLMarker, 0, After::urlPassword, false});
    return all;
}

// The literals of one anchor byte, and for each byte that can stand next to the anchor the
// literals it can stand in: most anchors in ordinary text ("-" in a date, ":" after a word) are
// ruled out by a neighbour before a single literal is looked at, and the others are compared
// only with the literals their neighbours allow.
struct LiteralsOfAnchor {
    std::vector<AnchoredLiteral> literals;    // at most 32
    std::array<uint32_t, 256> byByteBefore{};  // literals whose anchor is not their first byte
    std::array<uint32_t, 256> byByteAfter{};   // literals that start with their anchor

    // The literals the neighbours of the anchor at `at` allow, one bit each in `literals`' order.
    uint32_t allowedAt(std::string_view text, size_t at) const {
        uint32_t allowed = 0;
        if (at > 0) allowed |= byByteBefore[static_cast<unsigned char>(text[at - 1])];
        if (at + 1 < text.size()) allowed |= byByteAfter[static_cast<unsigned char>(text[at + 1])];
        return allowed;
    }
};

struct AnchorTable {
    std::array<LiteralsOfAnchor, kAnchorBytes.size()> ofAnchor;
    std::array<uint8_t, 256> slot{};  // of each anchor byte in ofAnchor

    // `anchor` must be one of the anchor bytes.
    const LiteralsOfAnchor& of(char anchor) const { return ofAnchor[slot[static_cast<unsigned char>(anchor)]]; }
};

// The literals by anchor byte.
const AnchorTable& literalsByAnchor() {
    static const AnchorTable table = [] {
        AnchorTable made;
        for (size_t slot = 0; slot < kAnchorBytes.size(); ++slot) {
            made.slot[static_cast<unsigned char>(kAnchorBytes[slot])] = static_cast<uint8_t>(slot);
        }
        for (const AnchoredLiteral& literal : anchoredLiterals()) {
            const auto anchor = static_cast<unsigned char>(literal.text[literal.anchor]);
            LiteralsOfAnchor& entry = made.ofAnchor[made.slot[anchor]];
            if (entry.literals.size() == 32) std::abort();  // the bits of a mask are all taken
            const uint32_t bit = uint32_t{1} << entry.literals.size();
            entry.literals.push_back(literal);
            // Every literal has at least two bytes, so one of the two neighbours is in it.
            if (literal.anchor > 0) {
                entry.byByteBefore[static_cast<unsigned char>(literal.text[literal.anchor - 1])] |= bit;
            } else {
                entry.byByteAfter[static_cast<unsigned char>(literal.text[1])] |= bit;
            }
        }
        return made;
    }();
    return table;
}

constexpr size_t kBlock = 16;

// One bit for each of the kBlock bytes at `block` that is an anchor byte. Most text holds no
// anchor at all, and each one found is visited on its own.
uint32_t anchorBits(const char* block) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i found = _mm_setzero_si128();
    for (char anchor : kAnchorBytes) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(anchor)));
    return static_cast<uint32_t>(_mm_movemask_epi8(found));
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        if (kAnchorBytes.find(block[i]) != std::string_view::npos) bits |= 1U << i;
    }
    return bits;
#endif
}

bool isASCIIByte(char c) { return static_cast<unsigned char>(c) < 0x80; }
bool isTokenByte(char c) { return isASCIIByte(c) && isTokenCharacter(static_cast<char16_t>(c)); }

// Bytes that end the pattern's user name or password in a URL: ASCII white space of the
// pattern's \s, and "/", "?", "#", "@". Other white space (non-ASCII) is let through, which
// only makes the check more willing.
bool endsURLPart(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '?' || c == '#' ||
           c == '@';
}

// After "://" at `marker`: a user name, ":", a password and "@", as the pattern wants them.
bool urlPasswordFollows(std::string_view text, size_t marker) {
    size_t at = marker + kURLMarker.size();
    const size_t userStart = at;
    while (at < text.size() && text[at] != ':' && !endsURLPart(text[at])) ++at;
    if (at == userStart || at >= text.size() || text[at] != ':') return false;
    const size_t passwordStart = ++at;
    while (at < text.size() && !endsURLPart(text[at])) ++at;
    return at > passwordStart && at < text.size() && text[at] == '@';
}

// Whether `literal` occurs at `start` and, when `strict`, the pattern could match there.
bool literalCouldMatch(std::string_view text, size_t start, const AnchoredLiteral& literal, bool strict) {
    if (!text.substr(start).starts_with(literal.text)) return false;
    if (!strict) return true;
    if (literal.standsAlone && start > 0 && isTokenByte(text[start - 1])) return false;
    switch (literal.after) {
        case After::anything: return true;
        case After::urlPassword: return urlPasswordFollows(text, start);
        case After::sizedTail: {
            int tail = 0;
            for (size_t at = start + literal.text.size();
                 at < text.size() && tail < literal.minimumTail && isASCIIByte(text[at]) &&
                 literal.isTailCharacter(static_cast<char16_t>(text[at]));
                 ++at) {
                ++tail;
            }
            return tail >= literal.minimumTail;
        }
    }
    return true;
}

// Whether one of the `allowed` literals of the anchor at `at` occurs around it (and, when
// `strict`, the pattern could match there).
bool literalAround(std::string_view text, size_t at, const LiteralsOfAnchor& ofAnchor, uint32_t allowed, bool strict) {
    for (; allowed != 0; allowed &= allowed - 1) {
        const AnchoredLiteral& literal = ofAnchor.literals[static_cast<size_t>(std::countr_zero(allowed))];
        // Its first byte rules out most literals before the whole is compared.
        if (at >= literal.anchor && text[at - literal.anchor] == literal.text.front() &&
            literalCouldMatch(text, at - literal.anchor, literal, strict)) {
            return true;
        }
    }
    return false;
}

// Whether one of the literals of the anchor bytes whose bits are set in `bits` occurs around
// it, bit 0 standing for the byte at `base`.
[[gnu::always_inline]] inline bool literalAtAnchors(std::string_view text, size_t base, uint64_t bits,
                                                    bool strict) {
    const auto& byAnchor = literalsByAnchor();
    for (; bits != 0; bits &= bits - 1) {
        const size_t at = base + static_cast<size_t>(std::countr_zero(bits));
        const LiteralsOfAnchor& ofAnchor = byAnchor.of(text[at]);
        const uint32_t allowed = ofAnchor.allowedAt(text, at);
        if (allowed != 0 && literalAround(text, at, ofAnchor, allowed, strict)) return true;
    }
    return false;
}

#if defined(__x86_64__)
bool processorHasAVX2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

[[gnu::target("avx2")]] uint32_t anchorBitsAVX2(const char* block) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    __m256i found = _mm256_setzero_si256();
    for (char anchor : kAnchorBytes) found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(anchor)));
    return static_cast<uint32_t>(_mm256_movemask_epi8(found));
}

// anyLiteral's scan over whole steps of 64 bytes, for processors with AVX2: 32 bytes are
// compared at once, and one branch is taken for the step. Sets `scanned` to where the caller
// goes on.
[[gnu::target("avx2")]] bool anyLiteralAVX2(std::string_view text, bool strict, size_t& scanned) {
    size_t at = 0;
    for (; at + 64 <= text.size(); at += 64) {
        const uint64_t bits = anchorBitsAVX2(text.data() + at) |
                              static_cast<uint64_t>(anchorBitsAVX2(text.data() + at + 32)) << 32;
        if (bits != 0 && literalAtAnchors(text, at, bits, strict)) return true;
    }
    scanned = at;
    return false;
}
#endif

// Looks at every anchor byte of the text for a literal around it. Not strict: whether any
// literal occurs at all. Strict: whether one occurs where the pattern could match.
bool anyLiteral(std::string_view text, bool strict) {
    const size_t size = text.size();
    size_t at = 0;
#if defined(__x86_64__)
    if (processorHasAVX2() && anyLiteralAVX2(text, strict, at)) return true;
#endif
    for (; at + kBlock <= size; at += kBlock) {
        if (const uint32_t bits = anchorBits(text.data() + at); bits != 0 && literalAtAnchors(text, at, bits, strict)) {
            return true;
        }
    }
    if (at == size) return false;
    // The last bytes: the block that ends with the text, without the bytes already looked at,
    // or the whole text, when it is shorter than a block, padded with bytes that are no anchor.
    if (size >= kBlock) {
        const uint32_t bits = anchorBits(text.data() + size - kBlock) >> (kBlock - (size - at));
        return literalAtAnchors(text, at, bits, strict);
    }
    std::array<char, kBlock> padded{};
    std::memcpy(padded.data(), text.data(), size);
    return literalAtAnchors(text, 0, anchorBits(padded.data()), strict);
}

struct Match {
    int32_t start;
    int32_t end;
};

bool startsWith(const icu::UnicodeString& text, int32_t at, std::string_view ascii) {
    if (at < 0 || text.length() - at < static_cast<int32_t>(ascii.size())) return false;
    for (size_t i = 0; i < ascii.size(); ++i) {
        if (text.charAt(at + static_cast<int32_t>(i)) != static_cast<char16_t>(ascii[i])) return false;
    }
    return true;
}

// What the pattern's \s matches.
bool isPatternSpace(char16_t c) {
    if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') return true;
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The start of a token at the end of the text that is not a match yet but could become one as
// more is typed: a sized key short of its length, a key block's begin line in part, or a URL's
// password before its "@".
std::optional<int32_t> growingCredentialStart(const icu::UnicodeString& text) {
    const int32_t end = text.length();
    int32_t tokenStart = end;
    while (tokenStart > 0 && isTokenCharacter(text.charAt(tokenStart - 1))) --tokenStart;
    for (const SizedKey& key : kSizedKeys) {
        if (!startsWith(text, tokenStart, key.prefix)) continue;
        const int32_t tailStart = tokenStart + static_cast<int32_t>(key.prefix.size());
        bool tailFits = end - tailStart < key.minimumTail;
        for (int32_t i = tailStart; tailFits && i < end; ++i) tailFits = key.isTailCharacter(text.charAt(i));
        if (tailFits) return tokenStart;
    }

    const icu::UnicodeString begin = icu::UnicodeString::fromUTF8(std::string(kPEMStart));
    if (const int32_t block = text.lastIndexOf(begin); block >= 0) {
        int32_t labelEnd = end;
        while (labelEnd > block + begin.length() && end - labelEnd < 5 && text.charAt(labelEnd - 1) == u'-') {
            --labelEnd;
        }
        bool label = true;
        for (int32_t i = block + begin.length(); label && i < labelEnd; ++i) {
            const char16_t c = text.charAt(i);
            label = isUpperOrDigit(c) || c == u' ';
        }
        if (label && labelEnd < end) {  // dashes typed: the label must be complete
            const icu::UnicodeString name = text.tempSubStringBetween(block + begin.length(), labelEnd);
            label = name.endsWith(icu::UnicodeString(u"PRIVATE KEY")) ||
                    name.endsWith(icu::UnicodeString(u"PRIVATE KEY BLOCK"));
        }
        if (label) return block;
    }

    int32_t stretch = end;
    while (stretch > 0 && !isPatternSpace(text.charAt(stretch - 1))) --stretch;
    const int32_t marker = text.lastIndexOf(icu::UnicodeString(u"://"), stretch);
    if (marker >= 0) {
        const int32_t userStart = marker + 3;
        int32_t colon = -1;
        for (int32_t i = userStart; i < end; ++i) {
            const char16_t c = text.charAt(i);
            if (c == u'/' || c == u'?' || c == u'#' || c == u'@') return std::nullopt;
            if (c == u':' && colon < 0) colon = i;
        }
        if (colon > userStart && colon + 1 < end) return colon + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string_view pattern() { return patternText(); }

bool mightContainCredential(std::string_view utf8) { return anyLiteral(utf8, true); }

bool mightNeedMasking(const InputRecord& record) {
    // A record still being typed may end in a credential that is not whole yet, which only
    // needs one of the literals to be there.
    const bool strict = record.isFinal;
    // Records are read on several threads; each joins the runs into memory of its own.
    thread_local std::string joined;
    return anyLiteral(record.text(joined), strict);
}

}  // namespace CredentialRedaction

InputRecord InputRecord::redactingCredentials() const {
    using namespace CredentialRedaction;
    if (!mightNeedMasking(*this)) return *this;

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
        const bool passwordOnly = matcher->start(1, status) >= 0;
        const int group = passwordOnly ? 1 : 0;
        matches.push_back({matcher->start(group, status), matcher->end(group, status)});
    }
    const int32_t checkedUpTo = matches.empty() ? 0 : matches.back().end;
    if (U_FAILURE(status) && checkedUpTo < whole.length()) {
        // The text could not be checked to its end: what was not checked is masked, never
        // written as it is.
        matches.push_back({checkedUpTo, whole.length()});
    } else if (!isFinal) {
        // A record still being typed: a credential in the making is not written in part.
        if (auto growing = growingCredentialStart(whole); growing && *growing >= checkedUpTo) {
            matches.push_back({*growing, whole.length()});
        }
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
