#include "UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

namespace brantle {

std::u16string toUTF16(std::string_view utf8) {
    icu::UnicodeString converted = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return {converted.getBuffer(), static_cast<size_t>(converted.length())};
}

std::string toUTF8(std::u16string_view utf16) {
    std::string out;
    icu::UnicodeString(false, utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::u16string_view a, std::u16string_view b) {
    if (a == b) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString left(false, a.data(), static_cast<int32_t>(a.size()));
    const icu::UnicodeString right(false, b.data(), static_cast<int32_t>(b.size()));
    const icu::UnicodeString normalLeft = nfd->normalize(left, status);
    const icu::UnicodeString normalRight = nfd->normalize(right, status);
    return U_SUCCESS(status) && normalLeft == normalRight;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return canonicallyEqual(std::u16string_view(toUTF16(a)), std::u16string_view(toUTF16(b)));
}

bool sameUnits(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

bool startsWithWhitespace(std::u16string_view text, size_t index) {
    if (index >= text.size()) return false;
    const size_t length = std::min<size_t>(2, text.size() - index);
    const icu::UnicodeString codePoint(false, text.data() + index, static_cast<int32_t>(length));
    return u_hasBinaryProperty(codePoint.char32At(0), UCHAR_WHITE_SPACE);
}

}  // namespace brantle
