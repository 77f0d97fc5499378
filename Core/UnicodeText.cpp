#include "UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brantle {

namespace {

// The length of the next ill-formed sequence at `at` (0 when a character is well-formed there)
// and moves `at` past what was looked at.
size_t illFormedAt(const uint8_t* data, size_t& at, size_t size) {
    // ASCII eight bytes at a time: most text.
    while (at + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
        at += 8;
    }
    if (at >= size) return 0;
    const uint8_t lead = data[at];
    if (lead < 0x80) {
        ++at;
        return 0;
    }
    // Two- and three-byte characters (Chinese text is the latter) whose lead byte allows any
    // continuation bytes: only the bytes' shape is checked.
    const auto continues = [&](size_t offset) { return at + offset < size && (data[at + offset] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF && continues(1)) {
        at += 2;
        return 0;
    }
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && continues(1) && continues(2)) {
        at += 3;
        return 0;
    }
    const size_t start = at;
    UChar32 c;
    U8_NEXT(data, at, size, c);
    return c < 0 ? at - start : 0;
}

}  // namespace

std::optional<size_t> firstIllFormedUTF8(std::string_view bytes) {
    // Every file read is checked whole, and nearly all are well-formed: the vectorised check
    // answers those at memory speed, and only a file that fails it is walked for the place.
    if (simdjson::validate_utf8(bytes.data(), bytes.size())) return std::nullopt;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0;
    while (at < bytes.size()) {
        if (const size_t bad = illFormedAt(data, at, bytes.size()); bad > 0) return at - bad;
    }
    return std::nullopt;
}

std::string wellFormedUTF8(std::string_view bytes) {
    const auto first = firstIllFormedUTF8(bytes);
    if (!first) return std::string(bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string out(bytes.substr(0, *first));
    size_t at = *first;
    while (at < bytes.size()) {
        const size_t from = at;
        if (const size_t bad = illFormedAt(data, at, bytes.size()); bad > 0) {
            out.append(bytes.substr(from, at - bad - from));
            out += "\uFFFD";
        } else {
            out.append(bytes.substr(from, at - from));
        }
    }
    return out;
}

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
