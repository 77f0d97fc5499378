#include "TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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
    return haystack.find(needle) != std::u16string_view::npos;
}

}  // namespace brantle
