#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brantle {

// A 128-bit identifier, written as the canonical 36-character hyphenated form.
class Uuid {
public:
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random version-4 identifier.
    static Uuid random();
    // Parses the hyphenated form in any letter case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);

    // Upper-case hexadecimal, hyphenated.
    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace brantle

template <>
struct std::hash<brantle::Uuid> {
    // The two halves mixed: a year's identifiers are hashed on the thread that reads a journal
    // in order, and a byte at a time cost several times as much for no better spread.
    size_t operator()(const brantle::Uuid& id) const noexcept {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::memcpy(&high, id.bytes().data(), sizeof high);
        std::memcpy(&low, id.bytes().data() + sizeof high, sizeof low);
        return static_cast<size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
    }
};
