#include "TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>

namespace brantle {

std::string foldedForSearch(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
    const icu::UnicodeString& source = U_SUCCESS(status) ? decomposed : text;

    icu::UnicodeString kept;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    // UTF-8 takes less memory than UTF-16 for most journals and can be searched byte by byte.
    std::string out;
    kept.toUTF8String(out);
    return out;
}

bool foldedContains(std::string_view haystack, std::string_view needle) {
    // Years of folded text are searched on every keystroke: memmem is several times faster than
    // std::string_view::find. A match of whole UTF-8 characters always starts and ends on
    // character boundaries, so every byte match is a real one.
    if (needle.empty()) return true;
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace brantle
