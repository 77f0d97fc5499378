#include "Uuid.h"

#include <random>

namespace brantle {

namespace {

// Offsets of the 32 hexadecimal digits in the hyphenated form.
constexpr std::array<unsigned char, 32> kDigitOffsets{0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11,
                                                      12, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25,
                                                      26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

// The value of each hexadecimal digit, -1 for every other byte.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (unsigned digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<std::int8_t>(digit);
    for (unsigned letter = 0; letter < 6; ++letter) {
        values['a' + letter] = static_cast<std::int8_t>(10 + letter);
        values['A' + letter] = static_cast<std::int8_t>(10 + letter);
    }
    return values;
}();

int hexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

}  // namespace

Uuid Uuid::random() {
    // std::random_device reads the kernel's random source on Linux.
    thread_local std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Daily files hold one identifier per record, so this runs for every record read.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    // A byte that is no digit is remembered and answered once, after the loop: nearly every
    // identifier read is well-formed.
    int notDigits = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(text[kDigitOffsets[2 * i]]);
        const int low = hexValue(text[kDigitOffsets[2 * i + 1]]);
        notDigits |= high | low;
        bytes[i] = static_cast<std::uint8_t>((static_cast<unsigned>(high) << 4) | static_cast<unsigned>(low));
    }
    if (notDigits < 0) return std::nullopt;
    return Uuid(bytes);
}

std::string Uuid::string() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(36, '-');
    for (size_t i = 0; i < bytes_.size(); ++i) {
        out[kDigitOffsets[2 * i]] = kDigits[bytes_[i] >> 4];
        out[kDigitOffsets[2 * i + 1]] = kDigits[bytes_[i] & 0x0F];
    }
    return out;
}

}  // namespace brantle
