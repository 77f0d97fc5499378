#include "TextSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "UnicodeText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brantle {

namespace {

// Case folded, canonically decomposed, non-spacing marks removed, all by ICU.
void appendFoldedByICU(std::string& out, std::string_view utf8) {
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
    kept.toUTF8String(out);  // appends
}

bool inRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The length of the character at `at` when folding leaves it as it is and it never combines
// with its neighbours (canonical combining class 0, no decomposition, no case), else 0: the
// common CJK ideographs U+4E00 to U+9FFF, CJK punctuation U+3000 to U+3029, fullwidth
// punctuation and digits U+FF01 to U+FF20, and the emoji U+1F300 to U+1F64F. The text around
// such a character folds on its own, so only the stretches between them need ICU.
size_t keptCharacterLength(const unsigned char* bytes, size_t at, size_t size) {
    const unsigned char lead = bytes[at];
    if (lead >= 0xE3 && lead <= 0xEF && at + 3 <= size) {
        const unsigned char second = bytes[at + 1];
        const unsigned char third = bytes[at + 2];
        if (!inRange(third, 0x80, 0xBF)) return 0;
        if (lead >= 0xE4 && lead <= 0xE9) {
            return (lead == 0xE4 ? inRange(second, 0xB8, 0xBF) : inRange(second, 0x80, 0xBF)) ? 3 : 0;
        }
        if (lead == 0xE3 && second == 0x80 && third <= 0xA9) return 3;               // U+3000..U+3029
        if (lead == 0xEF && second == 0xBC && inRange(third, 0x81, 0xA0)) return 3;  // U+FF01..U+FF20
        return 0;
    }
    if (lead == 0xF0 && at + 4 <= size && bytes[at + 1] == 0x9F && inRange(bytes[at + 2], 0x8C, 0x99) &&
        inRange(bytes[at + 3], 0x80, 0xBF)) {
        return bytes[at + 2] == 0x99 && bytes[at + 3] > 0x8F ? 0 : 4;  // U+1F300..U+1F64F
    }
    return 0;
}

// The folding of the two-byte characters (U+0080..U+07FF: accented Latin, Greek, Cyrillic and
// more) and of the variation selectors U+FE00..U+FE0F, for those whose folding does not depend
// on the characters around: their decomposition starts with a starter, and every other
// character in it is a non-spacing mark, which folding removes. Such a character folds on its
// own, like a kept one, without ICU.
class ContextFreeFolds {
public:
    static const ContextFreeFolds& instance() {
        static const ContextFreeFolds folds;
        return folds;
    }

    // The folding of the character at `at`, or null when it is folded with its neighbours.
    const std::string* of(const unsigned char* bytes, size_t at, size_t size, size_t& length) const {
        const unsigned char lead = bytes[at];
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < size && (bytes[at + 1] & 0xC0) == 0x80) {
            length = 2;
            const auto& fold = twoByte_[((lead & 0x1FU) << 6 | (bytes[at + 1] & 0x3FU)) - 0x80];
            return fold ? &*fold : nullptr;
        }
        if (lead == 0xEF && at + 2 < size && bytes[at + 1] == 0xB8 && (bytes[at + 2] & 0xF0) == 0x80) {
            length = 3;
            const auto& fold = selectors_[bytes[at + 2] & 0x0FU];
            return fold ? &*fold : nullptr;
        }
        return nullptr;
    }

private:
    ContextFreeFolds() {
        for (UChar32 c = 0x80; c < 0x800; ++c) twoByte_[static_cast<size_t>(c - 0x80)] = foldAlone(c);
        for (UChar32 c = 0xFE00; c <= 0xFE0F; ++c) selectors_[static_cast<size_t>(c - 0xFE00)] = foldAlone(c);
    }

    static std::optional<std::string> foldAlone(UChar32 c) {
        icu::UnicodeString text(c);
        text.foldCase(U_FOLD_CASE_DEFAULT);
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status)) return std::nullopt;
        const icu::UnicodeString decomposed = nfd->normalize(text, status);
        if (U_FAILURE(status) || decomposed.isEmpty() || u_getCombiningClass(decomposed.char32At(0)) != 0) {
            return std::nullopt;
        }
        for (int32_t i = 0; i < decomposed.length(); i += U16_LENGTH(decomposed.char32At(i))) {
            const UChar32 part = decomposed.char32At(i);
            if (u_getCombiningClass(part) != 0 && u_charType(part) != U_NON_SPACING_MARK) return std::nullopt;
        }
        std::string folded;
        icu::UnicodeString(c).toUTF8String(folded);
        std::string out;
        appendFoldedByICU(out, folded);
        return out;
    }

    std::array<std::optional<std::string>, 0x800 - 0x80> twoByte_;
    std::array<std::optional<std::string>, 16> selectors_;
};

// Every character that folding may change or drop, or that may move past its neighbour in
// decomposing: those that change when case folded, those with a canonical decomposition,
// non-spacing marks and every character of a combining class other than 0. Folding leaves
// any other character as it is, alone and among others. The Basic Multilingual Plane, where
// nearly every character of a journal lies, is looked up in a table of bits taken from the set.
class CharactersFoldingChanges {
public:
    static const CharactersFoldingChanges& instance() {
        static const CharactersFoldingChanges characters;
        return characters;
    }

    bool contains(UChar32 c) const {
        if (c < 0x10000) return (basicPlane_[static_cast<size_t>(c) >> 6] >> (c & 63) & 1U) != 0;
        return set_.contains(c);
    }

private:
    CharactersFoldingChanges() {
        UErrorCode status = U_ZERO_ERROR;
        set_.applyPattern(
            UNICODE_STRING_SIMPLE("[[:Changes_When_Casefolded:][:NFD_Quick_Check=No:][:gc=Mn:][:^ccc=0:]]"), status);
        // Without the set every character counts as changed, and every text is folded.
        if (U_FAILURE(status)) set_.set(0, 0x10FFFF);
        set_.freeze();
        for (UChar32 c = 0; c < 0x10000; ++c) {
            if (set_.contains(c)) basicPlane_[static_cast<size_t>(c) >> 6] |= std::uint64_t{1} << (c & 63);
        }
    }

    icu::UnicodeSet set_;
    std::array<std::uint64_t, 0x10000 / 64> basicPlane_{};
};

bool isLeadOfUnifiedIdeograph(unsigned char byte) { return byte >= 0xE4 && byte <= 0xE9; }  // U+4000..U+9FFF

// Where the next lead byte of a character that may not be left as it is stands, at or after
// `at`: ASCII, continuation bytes and the leads of U+4000..U+9FFF (no character there folds,
// decomposes or combines) are passed over, sixteen at a time where the text allows.
size_t nextOtherLead(const unsigned char* bytes, size_t at, size_t size) {
#if defined(__SSE2__)
    const __m128i leads = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i ideographLead = _mm_set1_epi8(static_cast<char>(0xE4));
    const __m128i ideographLeads = _mm_set1_epi8(5);
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i isLead = _mm_cmpeq_epi8(_mm_max_epu8(block, leads), block);
        const __m128i offset = _mm_sub_epi8(block, ideographLead);
        const __m128i isIdeographLead = _mm_cmpeq_epi8(_mm_min_epu8(offset, ideographLeads), offset);
        if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(isIdeographLead, isLead)));
            bits != 0) {
            return at + static_cast<size_t>(std::countr_zero(bits));
        }
    }
#endif
    for (; at < size; ++at) {
        if (bytes[at] >= 0xC0 && !isLeadOfUnifiedIdeograph(bytes[at])) return at;
    }
    return size;
}

unsigned char lowerASCIIByte(unsigned char byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// The first place at or after `from` where `byte` stands, or where either case of it does for
// an ASCII letter.
size_t findEitherCase(std::string_view text, size_t from, unsigned char byte) {
    const unsigned char upper = byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
    if (upper == byte) {
        const void* found = std::memchr(text.data() + from, byte, text.size() - from);
        return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
    }
#if defined(__SSE2__)
    const __m128i small = _mm_set1_epi8(static_cast<char>(byte));
    const __m128i capital = _mm_set1_epi8(static_cast<char>(upper));
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(block, small), _mm_cmpeq_epi8(block, capital));
        if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found)); bits != 0) {
            return from + static_cast<size_t>(std::countr_zero(bits));
        }
    }
#endif
    for (; from < text.size(); ++from) {
        if (lowerASCIIByte(static_cast<unsigned char>(text[from])) == byte) return from;
    }
    return std::string_view::npos;
}

}  // namespace

namespace {

bool wellFormedFoldingOnlyLowersASCII(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto size = utf8.size();
    const CharactersFoldingChanges& changes = CharactersFoldingChanges::instance();
    for (size_t at = nextOtherLead(bytes, 0, size); at < size; at = nextOtherLead(bytes, at, size)) {
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        if (changes.contains(c)) return false;
    }
    return true;
}

}  // namespace

bool foldingOnlyLowersASCII(std::string_view utf8) {
    // Ill-formed bytes are read as U+FFFD by the folding: such text is always folded.
    return !firstIllFormedUTF8(utf8) && wellFormedFoldingOnlyLowersASCII(utf8);
}

bool containsIgnoringASCIICase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > text.size()) return false;
    const size_t lastStart = text.size() - needle.size();
    const auto first = static_cast<unsigned char>(needle.front());
    for (size_t at = findEitherCase(text, 0, first); at != std::string_view::npos && at <= lastStart;
         at = findEitherCase(text, at + 1, first)) {
        size_t i = 1;
        while (i < needle.size() &&
               lowerASCIIByte(static_cast<unsigned char>(text[at + i])) == static_cast<unsigned char>(needle[i])) {
            ++i;
        }
        if (i == needle.size()) return true;
    }
    return false;
}

namespace {

// Appends the text with its ASCII capitals made small.
void appendLoweringASCII(std::string& out, std::string_view text) {
    const size_t start = out.size();
    out += text;
    char* at = out.data() + start;
    char* const end = out.data() + out.size();
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8('A');
    const __m128i letters = _mm_set1_epi8('Z' - 'A');
    const __m128i toSmall = _mm_set1_epi8('a' - 'A');
    for (; end - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i offset = _mm_sub_epi8(block, a);
        const __m128i isCapital = _mm_cmpeq_epi8(_mm_min_epu8(offset, letters), offset);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi8(block, _mm_and_si128(isCapital, toSmall)));
    }
#endif
    for (; at < end; ++at) *at = static_cast<char>(lowerASCIIByte(static_cast<unsigned char>(*at)));
}

// In well-formed text, the stretches of ASCII and U+4000..U+9FFF between other characters fold
// on their own and are taken whole; ill-formed bytes are left to ICU, which reads them as U+FFFD.
void appendFolded(std::string& out, std::string_view utf8, bool wellFormed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    size_t at = 0;
    size_t other = std::string_view::npos;  // where a stretch for ICU started
    const auto flushOther = [&] {
        if (other != std::string_view::npos) appendFoldedByICU(out, utf8.substr(other, at - other));
        other = std::string_view::npos;
    };
    while (at < size) {
        if (wellFormed) {
            if (const size_t next = nextOtherLead(bytes, at, size); next > at) {
                flushOther();
                appendLoweringASCII(out, utf8.substr(at, next - at));
                at = next;
                continue;
            }
        }
        const unsigned char byte = bytes[at];
        if (byte < 0x80) {
            flushOther();
            out += static_cast<char>(lowerASCIIByte(byte));
            ++at;
        } else if (const size_t kept = keptCharacterLength(bytes, at, size); kept > 0) {
            flushOther();
            out.append(utf8.data() + at, kept);
            at += kept;
        } else if (size_t length = 0; const std::string* fold = ContextFreeFolds::instance().of(bytes, at, size, length)) {
            flushOther();
            out += *fold;
            at += length;
        } else {
            if (other == std::string_view::npos) other = at;
            ++at;
            while (at < size && (bytes[at] & 0xC0) == 0x80) ++at;  // the rest of the character
        }
    }
    flushOther();
}

}  // namespace

void appendFoldedForSearch(std::string& out, std::string_view utf8) { appendFolded(out, utf8, !firstIllFormedUTF8(utf8)); }

namespace {

// The kinds of character in a folding, as bits: what a query could share with it.
constexpr std::uint8_t kASCII = 1;
constexpr std::uint8_t kIdeograph = 2;
constexpr std::uint8_t kOtherCharacter = 4;

std::uint8_t kindOf(UChar32 c) {
    if (c < 0x80) return kASCII;
    if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF)) {
        return kIdeograph;
    }
    return kOtherCharacter;
}

std::uint8_t kindsIn(std::string_view utf8) {
    std::uint8_t kinds = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t at = 0; at < utf8.size();) {
        UChar32 c;
        U8_NEXT(bytes, at, utf8.size(), c);
        kinds |= kindOf(c);
    }
    return kinds;
}

// The kinds of character that folding makes of `c` alone: none when it folds to nothing.
// Found once per character of the Basic Multilingual Plane; threads that find the same one at
// the same time store the same answer.
std::uint8_t foldedKinds(UChar32 c) {
    const auto find = [c] {
        std::string alone;
        icu::UnicodeString(c).toUTF8String(alone);
        std::string folded;
        appendFoldedByICU(folded, alone);
        return kindsIn(folded);
    };
    if (c >= 0x10000) return find();
    constexpr std::uint8_t kKnown = 0x80;
    static std::array<std::atomic<std::uint8_t>, 0x10000> known{};
    std::atomic<std::uint8_t>& slot = known[static_cast<size_t>(c)];
    std::uint8_t found = slot.load(std::memory_order_relaxed);
    if (found == 0) {
        found = static_cast<std::uint8_t>(find() | kKnown);
        slot.store(found, std::memory_order_relaxed);
    }
    return static_cast<std::uint8_t>(found ^ kKnown);
}

// Whether the folding of the well-formed text may hold characters of `kinds` that do not stand
// as they are (ASCII capitals apart) in the text: a character folding to one of those kinds, or
// one folding to nothing right after such a character (past other characters folding to
// nothing), which joins what stands around it. Otherwise every character of those kinds in the
// folding is one of the text's, in the same order and with the same neighbours of those kinds.
bool foldingMayAddOrJoin(std::string_view utf8, std::uint8_t kinds) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    const CharactersFoldingChanges& changes = CharactersFoldingChanges::instance();
    bool afterKind = false;  // what a character folding to nothing would join
    size_t lastEnd = 0;      // the end of the last character looked at
    for (size_t at = nextOtherLead(bytes, 0, size); at < size; at = nextOtherLead(bytes, at, size)) {
        // The characters passed over are ASCII and ideographs, which folding keeps.
        if (at != lastEnd) afterKind = ((bytes[at - 1] < 0x80 ? kASCII : kIdeograph) & kinds) != 0;
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        lastEnd = at;
        if (!changes.contains(c)) {
            afterKind = (kindOf(c) & kinds) != 0;
            continue;
        }
        const std::uint8_t folded = foldedKinds(c);
        if ((folded & kinds) != 0 || (folded == 0 && afterKind)) return true;
        if (folded != 0) afterKind = false;
    }
    return false;
}

// Whether the folding of the well-formed text holds the folded ASCII query. The ASCII of a
// folding comes from the text's ASCII and from the characters folding to ASCII or to nothing;
// each character folding to something without ASCII stands between such stretches, and no
// match crosses it. So the text is searched as it is, which finds every match made of its own
// ASCII, and then only the stretches holding other characters are folded and searched.
bool asciiQueryInFolding(std::string_view utf8, std::string_view foldedNeedle, std::string& buffer) {
    if (containsIgnoringASCIICase(utf8, foldedNeedle)) return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    const CharactersFoldingChanges& changes = CharactersFoldingChanges::instance();
    size_t stretch = 0;      // where the current stretch starts
    bool toFold = false;     // it holds a character folding to ASCII or to nothing
    const auto stretchHolds = [&](size_t end) {
        if (!toFold) return false;
        buffer.clear();
        appendFolded(buffer, utf8.substr(stretch, end - stretch), true);
        return foldedContains(buffer, foldedNeedle);
    };
    for (size_t at = nextOtherLead(bytes, 0, size); at < size; at = nextOtherLead(bytes, at, size)) {
        const size_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        const std::uint8_t folded = changes.contains(c) ? foldedKinds(c) : kindOf(c);
        if (folded == 0 || (folded & kASCII) != 0) {
            toFold = true;
        } else {  // a character no match crosses
            if (stretchHolds(start)) return true;
            stretch = at;
            toFold = false;
        }
    }
    return stretchHolds(size);
}

// Whether the folded query is made only of characters that folding keeps as they are, so that
// where it stands in a text it stands in the text's folding too.
bool keptByFolding(std::string_view foldedNeedle) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(foldedNeedle.data());
    const CharactersFoldingChanges& changes = CharactersFoldingChanges::instance();
    for (size_t at = 0; at < foldedNeedle.size();) {
        UChar32 c;
        U8_NEXT(bytes, at, foldedNeedle.size(), c);
        if (c < 0 || (c >= 0x80 && changes.contains(c))) return false;
    }
    return true;
}

}  // namespace

bool foldedTextContains(std::string_view text, std::string_view foldedNeedle, std::string& buffer) {
    const bool wellFormed = !firstIllFormedUTF8(text);
    if (wellFormed && keptByFolding(foldedNeedle)) {
        const std::uint8_t kinds = kindsIn(foldedNeedle);
        if (kinds == kASCII) return asciiQueryInFolding(text, foldedNeedle, buffer);
        // The query can only match characters of its own kinds in the folding: where those are
        // all the text's own, the text is searched as it is.
        if (!foldingMayAddOrJoin(text, kinds)) return containsIgnoringASCIICase(text, foldedNeedle);
    } else if (wellFormed && wellFormedFoldingOnlyLowersASCII(text)) {
        return containsIgnoringASCIICase(text, foldedNeedle);
    }
    buffer.clear();
    appendFolded(buffer, text, wellFormed);
    return foldedContains(buffer, foldedNeedle);
}

std::string foldedForSearch(std::string_view utf8) {
    // UTF-8 takes less memory than UTF-16 for most journals and can be searched byte by byte.
    std::string out;
    out.reserve(utf8.size());
    appendFoldedForSearch(out, utf8);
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
