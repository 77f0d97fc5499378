#include "Kelvora/Views/SearchText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Core/GraphemeCursor.h"
#include "Core/TextSearch.h"
#include "Core/UnicodeText.h"

namespace brantle {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Han characters and the punctuation written between them: no case, no decomposition, no
// marks, and a grapheme cluster of their own. Folding and cluster boundaries never reach
// across them, so a text can be cut into pieces around them and each piece done alone.
bool isPlainThreeByte(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3000 && c <= 0x3029) ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0xFF01 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
           (c >= 0xFF5B && c <= 0xFF60);
}

// The end of the stretch of code points that are not plain, starting at `at`. It moves byte by
// byte, so ill-formed bytes end up in the stretch and go to ICU as they would in the whole text.
size_t endOfStretch(std::string_view utf8, size_t at) {
    size_t length = 0;
    do {
        ++at;
    } while (at < utf8.size() && !isPlainCodePoint(utf8, at, length));
    return at;
}

}  // namespace

bool isPlainCodePoint(std::string_view utf8, size_t at, size_t& length) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    if (byte(at) < 0x80) {
        length = 1;
        return true;
    }
    if (at + 2 >= utf8.size()) return false;
    if ((byte(at) & 0xF0) != 0xE0 || (byte(at + 1) & 0xC0) != 0x80 || (byte(at + 2) & 0xC0) != 0x80) return false;
    const char32_t c = (static_cast<char32_t>(byte(at) & 0x0F) << 12) |
                       (static_cast<char32_t>(byte(at + 1) & 0x3F) << 6) | static_cast<char32_t>(byte(at + 2) & 0x3F);
    if (!isPlainThreeByte(c)) return false;
    length = 3;
    return true;
}

std::string quickFolded(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        size_t length = 0;
        if (isPlainCodePoint(utf8, at, length)) {
            if (length == 1) {
                out.push_back(asciiLower(utf8[at]));
            } else {
                out.append(utf8.substr(at, length));
            }
            at += length;
            continue;
        }
        const size_t end = endOfStretch(utf8, at);
        out += foldedForSearch(utf8.substr(at, end - at));
        at = end;
    }
    return out;
}

size_t quickCharacterCount(std::string_view utf8) {
    if (utf8.empty()) return 0;
    size_t inner = 0;  // cluster boundaries strictly inside the text
    size_t previous = std::string_view::npos;  // start of the plain code point just before `at`
    size_t at = 0;
    while (at < utf8.size()) {
        size_t length = 0;
        if (isPlainCodePoint(utf8, at, length)) {
            // Between two plain code points there is always a boundary, except inside CR LF.
            if (previous != std::string_view::npos && !(utf8[previous] == '\r' && utf8[at] == '\n')) ++inner;
            previous = at;
            at += length;
            continue;
        }
        // A stretch for ICU, with the plain code point on either side, whose boundaries with
        // the stretch depend on them.
        const size_t end = endOfStretch(utf8, at);
        size_t after = 0;
        if (end < utf8.size()) (void)isPlainCodePoint(utf8, end, after);
        const size_t from = previous == std::string_view::npos ? at : previous;
        const std::u16string piece = toUTF16(utf8.substr(from, end + after - from));
        GraphemeCursor cursor(piece);
        const size_t boundaries = cursor.allBoundaries().size();
        if (boundaries > 2) inner += boundaries - 2;
        // The code point after the stretch was counted with it; the next step starts past it.
        previous = after ? end : std::string_view::npos;
        at = end + after;
    }
    return inner + 1;
}

std::vector<FoldEdit> foldEdits(std::string_view utf8) {
    std::vector<FoldEdit> edits;
    size_t at = 0;
    while (at < utf8.size()) {
        size_t length = 0;
        if (isPlainCodePoint(utf8, at, length)) {
            at += length;
            continue;
        }
        // A stretch holds no ASCII, so it stays as it is unless ICU changes it.
        const size_t end = endOfStretch(utf8, at);
        const std::string_view stretch = utf8.substr(at, end - at);
        std::string folded = foldedForSearch(stretch);
        if (folded != stretch) {
            edits.push_back(FoldEdit{static_cast<uint32_t>(at), static_cast<uint32_t>(end - at), std::move(folded)});
        }
        at = end;
    }
    return edits;
}

bool editedContains(std::span<const std::string_view> runs, const std::vector<FoldEdit>& edits,
                    std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) return true;
    // The folded text as pieces: stretches of the runs to be read with ASCII letters lowered,
    // and the edits' folded texts.
    struct Piece {
        std::string_view bytes;
        bool lowered;
    };
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    size_t run = 0;
    size_t runStart = 0;  // offset of `run` in the joined text
    const auto addRaw = [&](size_t from, size_t to) {
        while (from < to) {
            while (from >= runStart + runs[run].size()) runStart += runs[run++].size();
            const size_t end = std::min(to, runStart + runs[run].size());
            pieces.push_back(Piece{runs[run].substr(from - runStart, end - from), true});
            from = end;
        }
    };
    size_t total = 0;
    for (const std::string_view text : runs) total += text.size();
    size_t at = 0;
    for (const FoldEdit& edit : edits) {
        addRaw(at, edit.at);
        if (!edit.folded.empty()) pieces.push_back(Piece{edit.folded, false});
        at = edit.at + edit.length;
    }
    addRaw(at, total);

    for (const Piece& piece : pieces) {
        if (piece.lowered ? asciiLowerContains(piece.bytes, foldedNeedle) : foldedContains(piece.bytes, foldedNeedle)) {
            return true;
        }
    }
    // A match across a join lies within the needle's length less one on either side of it.
    const size_t reach = foldedNeedle.size() - 1;
    if (reach == 0) return false;
    thread_local std::string window;
    for (size_t join = 1; join < pieces.size(); ++join) {
        window.clear();
        size_t before = join;
        size_t taken = 0;
        while (before > 0 && taken < reach) {
            taken += std::min(reach - taken, pieces[--before].bytes.size());
        }
        // From `before`, the last `taken` bytes up to the join, then `reach` bytes after it.
        size_t skip = 0;
        for (size_t i = before; i < join; ++i) skip += pieces[i].bytes.size();
        skip -= taken;
        size_t wanted = taken + reach;
        for (size_t i = before; i < pieces.size() && wanted > 0; ++i) {
            std::string_view bytes = pieces[i].bytes.substr(std::min(skip, pieces[i].bytes.size()));
            skip -= std::min(skip, pieces[i].bytes.size());
            bytes = bytes.substr(0, std::min(wanted, bytes.size()));
            wanted -= bytes.size();
            for (const char c : bytes) window.push_back(pieces[i].lowered ? asciiLower(c) : c);
        }
        if (foldedContains(window, foldedNeedle)) return true;
    }
    return false;
}

bool foldsToAsciiLower(std::string_view utf8, std::string_view folded) {
    if (utf8.size() != folded.size()) return false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (asciiLower(utf8[i]) != folded[i]) return false;
    }
    return true;
}

bool asciiLowerContains(std::string_view text, std::string_view foldedNeedle) {
    const size_t length = foldedNeedle.size();
    if (length == 0) return true;
    if (length > text.size()) return false;
    // A lowered text holds no capital letter.
    uint8_t lowerBits[64];
    const size_t checked = std::min<size_t>(length, sizeof lowerBits);
    for (size_t i = 0; i < length; ++i) {
        const char c = foldedNeedle[i];
        if (c >= 'A' && c <= 'Z') return false;
        if (i < checked) lowerBits[i] = c >= 'a' && c <= 'z' ? 0x20 : 0;
    }
    const auto bitOf = [&](size_t i) -> uint8_t {
        const char c = foldedNeedle[i];
        return i < checked ? lowerBits[i] : (c >= 'a' && c <= 'z' ? 0x20 : 0);
    };
    const auto matchesAt = [&](size_t start) {
        for (size_t i = 0; i < length; ++i) {
            if (static_cast<uint8_t>(static_cast<uint8_t>(text[start + i]) | bitOf(i)) !=
                static_cast<uint8_t>(foldedNeedle[i])) {
                return false;
            }
        }
        return true;
    };

    // Sixteen starting places at a time: the first and last byte of the needle must both match
    // (a letter in either case) before the whole needle is compared.
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const size_t lastStart = text.size() - length;
    const uint8_t firstBit = bitOf(0);
    const uint8_t lastBit = bitOf(length - 1);
    Bytes first;
    Bytes last;
    Bytes firstCase;
    Bytes lastCase;
    for (int i = 0; i < 16; ++i) {
        first[i] = static_cast<uint8_t>(foldedNeedle[0]);
        last[i] = static_cast<uint8_t>(foldedNeedle[length - 1]);
        firstCase[i] = firstBit;
        lastCase[i] = lastBit;
    }
    size_t start = 0;
    for (; start + 16 <= lastStart + 1; start += 16) {
        Bytes head;
        Bytes tail;
        std::memcpy(&head, text.data() + start, 16);
        std::memcpy(&tail, text.data() + start + length - 1, 16);
        const auto candidates = ((head | firstCase) == first) & ((tail | lastCase) == last);
        uint64_t halves[2];
        std::memcpy(halves, &candidates, 16);
        if ((halves[0] | halves[1]) == 0) continue;
        for (size_t i = 0; i < 16; ++i) {
            if (candidates[i] && matchesAt(start + i)) return true;
        }
    }
    for (; start <= lastStart; ++start) {
        if (matchesAt(start)) return true;
    }
    return false;
}

}  // namespace brantle
