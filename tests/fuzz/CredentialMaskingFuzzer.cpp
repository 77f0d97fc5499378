// Any record text given to the credential mask. The input is split into runs at 0xFF bytes
// (which UTF-8 never uses), with origins in turn. Checked: the result's text is exactly what
// replacing every match in the whole text gives; the literal pre-check never skips a text
// the pattern matches; no empty run is left; a record without matches comes back unchanged.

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

    const InputRecord masked = record.redactingCredentials();

    const std::u16string whole = joined(record.runs);
    const icu::UnicodeString wholeText(false, whole.data(), static_cast<int32_t>(whole.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern().matcher(wholeText, status));
    const bool anyMatch = matcher->find(status);
    if (anyMatch && !CredentialRedaction::mightContainCredential(record.text())) {
        fail("the pre-check skipped a text with a credential");
    }
    if (!anyMatch) {
        if (masked.runs.size() != record.runs.size()) fail("runs changed without a match");
        for (size_t i = 0; i < masked.runs.size(); ++i) {
            if (masked.runs[i].text != record.runs[i].text) fail("text changed without a match");
        }
        return 0;
    }
    matcher->reset();
    const icu::UnicodeString replaced = matcher->replaceAll(
        icu::UnicodeString::fromUTF8(std::string(CredentialRedaction::kPlaceholder)), status);
    const std::u16string expected(replaced.getBuffer(), static_cast<size_t>(replaced.length()));
    if (U_FAILURE(status)) fail("ICU failed to replace");
    if (joined(masked.runs) != expected) fail("masked text differs from replacing every match");
    for (const TextRun& run : masked.runs) {
        if (run.text.empty()) fail("an empty run was kept");
    }
    return 0;
}
