// Any record text given to the credential mask. The input is split into runs at 0xFF bytes
// (which UTF-8 never uses), with origins in turn. Checked: the result's text is exactly what
// replacing every match in the whole text gives (by a matcher of its own without a stack
// limit, so a text the mask could not check shows); the literal pre-check never skips a text
// the pattern matches; no empty run is left; a record without matches comes back unchanged;
// while the record is open, only the text after the last match may be masked in addition.

#include <unicode/regex.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Core/CredentialRedaction.h"
#include "Core/InputRecord.h"
#include "Core/UnicodeText.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "credential_masking_fuzzer: %s\n", what);
    std::abort();
}

const icu::RegexPattern& pattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(std::string(brantle::CredentialRedaction::pattern())), 0,
            parseError, status));
        if (U_FAILURE(status)) fail("pattern does not compile");
        return made;
    }();
    return *compiled;
}

// Every match replaced by the placeholder; of a URL only the password (group 1).
std::u16string replaceEveryMatch(const icu::UnicodeString& text, bool& anyMatch) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern().matcher(text, status));
    matcher->setStackLimit(0, status);  // no limit: the heap is the only bound
    const icu::UnicodeString placeholder =
        icu::UnicodeString::fromUTF8(std::string(brantle::CredentialRedaction::kPlaceholder));
    icu::UnicodeString out;
    int32_t position = 0;
    anyMatch = false;
    while (matcher->find(status)) {
        anyMatch = true;
        const int group = matcher->start(1, status) >= 0 ? 1 : 0;
        out.append(text, position, matcher->start(group, status) - position);
        out.append(placeholder);
        position = matcher->end(group, status);
    }
    if (U_FAILURE(status)) fail("the oracle's matcher failed");
    out.append(text, position, text.length() - position);
    return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

// The runs' texts in UTF-16, each converted on its own, joined.
std::u16string joined(const std::vector<brantle::TextRun>& runs) {
    std::u16string out;
    for (const brantle::TextRun& run : runs) out += brantle::toUTF16(run.text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brantle;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    InputRecord record;
    record.app = {"Editor", "x.editor"};
    size_t start = 0;
    for (int index = 0;; ++index) {
        const size_t end = input.find('\xFF', start);
        record.runs.push_back({std::string(input.substr(start, end - start)),
                               static_cast<TextOrigin>(index % 3)});
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    record.isFinal = true;
    const InputRecord masked = record.redactingCredentials();

    const std::u16string whole = joined(record.runs);
    const icu::UnicodeString wholeText(false, whole.data(), static_cast<int32_t>(whole.size()));
    bool anyMatch = false;
    const std::u16string expected = replaceEveryMatch(wholeText, anyMatch);
    if (anyMatch && !CredentialRedaction::mightContainCredential(record.text())) {
        fail("the pre-check skipped a text with a credential");
    }
    if (!anyMatch) {
        if (masked.runs.size() != record.runs.size()) fail("runs changed without a match");
        for (size_t i = 0; i < masked.runs.size(); ++i) {
            if (masked.runs[i].text != record.runs[i].text) fail("text changed without a match");
        }
    } else {
        if (joined(masked.runs) != expected) fail("masked text differs from replacing every match");
        for (const TextRun& run : masked.runs) {
            if (run.text.empty()) fail("an empty run was kept");
        }
    }

    // Open: the finished form, or it with a tail of the text (after the last match) masked.
    record.isFinal = false;
    const std::u16string open = joined(record.redactingCredentials().runs);
    if (open != expected) {
        const std::u16string placeholder = toUTF16(CredentialRedaction::kPlaceholder);
        if (!open.ends_with(placeholder)) fail("an open record differs other than at its end");
        const std::u16string kept = open.substr(0, open.size() - placeholder.size());
        if (!expected.starts_with(kept)) fail("an open record lost text before its end");
        const std::u16string tail = expected.substr(kept.size());
        if (tail.empty() || !whole.ends_with(tail)) {
            fail("an open record masked more than the end of its text");
        }
    }
    return 0;
}
