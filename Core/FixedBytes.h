#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Comparisons with texts whose length is known when compiling, made in place: for all but the
// shortest lengths, the library's comparison is a call, and readers of the daily file make
// several for every record.
namespace brantle::FixedBytes {

inline std::uint64_t eightBytesAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether the `length` bytes at `a` and at `b` are the same, compared eight at a time.
template <size_t length>
bool same(const char* a, const char* b) {
    if constexpr (length < 8) {
        return std::memcmp(a, b, length) == 0;
    } else {
        std::uint64_t difference = 0;
        for (size_t at = 0; at + 8 <= length; at += 8) difference |= eightBytesAt(a + at) ^ eightBytesAt(b + at);
        if constexpr (length % 8 != 0) difference |= eightBytesAt(a + length - 8) ^ eightBytesAt(b + length - 8);
        return difference == 0;
    }
}

template <const std::string_view& fixed>
bool startsWith(std::string_view text) {
    return text.size() >= fixed.size() && same<fixed.size()>(text.data(), fixed.data());
}

template <const std::string_view& fixed>
bool endsWith(std::string_view text) {
    return text.size() >= fixed.size() && same<fixed.size()>(text.data() + text.size() - fixed.size(), fixed.data());
}

template <const std::string_view& fixed>
bool equals(std::string_view text) {
    return text.size() == fixed.size() && same<fixed.size()>(text.data(), fixed.data());
}

}  // namespace brantle::FixedBytes
