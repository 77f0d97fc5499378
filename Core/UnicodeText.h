#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantle {

// Conversions between the UTF-8 strings of the record model and the UTF-16 text that
// accessibility readings and ICU work with. Ill-formed input becomes U+FFFD.
std::u16string toUTF16(std::string_view utf8);
std::string toUTF8(std::u16string_view utf16);

// The offset of the first byte that is not part of well-formed UTF-8, if any.
std::optional<size_t> firstIllFormedUTF8(std::string_view bytes);
// The text with every ill-formed sequence replaced by U+FFFD; the text itself when well-formed.
std::string wellFormedUTF8(std::string_view bytes);

// Unicode canonical equivalence (a precomposed é equals e followed by U+0301).
bool canonicallyEqual(std::u16string_view a, std::u16string_view b);
bool canonicallyEqual(std::string_view a, std::string_view b);

// Unit-for-unit equality through memcmp; std::u16string's own comparison goes unit by unit,
// which is several times slower on the large texts of a field reading.
bool sameUnits(std::u16string_view a, std::u16string_view b);

// True when the code point starting at `index` has the White_Space property.
bool startsWithWhitespace(std::u16string_view text, size_t index = 0);

}  // namespace brantle
