#include "TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>

namespace brantle {

std::u16string foldedForSearch(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
    const icu::UnicodeString& source = U_SUCCESS(status) ? decomposed : text;

    std::u16string out;
    out.reserve(static_cast<size_t>(source.length()));
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        const int32_t width = U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            out.append(source.getBuffer() + i, static_cast<size_t>(width));
        }
        i += width;
    }
    return out;
}

bool foldedContains(std::u16string_view haystack, std::u16string_view needle) {
    // Years of folded text are searched on every keystroke: memmem over the bytes is several
    // times faster than a search unit by unit; a hit that falls between two code units is
    // passed over and the search goes on.
    if (needle.empty()) return true;
    const auto* bytes = reinterpret_cast<const char*>(haystack.data());
    const size_t size = haystack.size() * sizeof(char16_t);
    const size_t needleSize = needle.size() * sizeof(char16_t);
    size_t offset = 0;
    while (offset + needleSize <= size) {
        const void* found = ::memmem(bytes + offset, size - offset, needle.data(), needleSize);
        if (!found) return false;
        const auto at = static_cast<size_t>(static_cast<const char*>(found) - bytes);
        if (at % sizeof(char16_t) == 0) return true;
        offset = at + 1;
    }
    return false;
}

}  // namespace brantle
