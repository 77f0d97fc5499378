#include "MarkdownText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "RecordExport.h"

namespace brantle::MarkdownText {

namespace {

// Characters that Markdown could read as markup; each gets a backslash in readable lines.
constexpr std::array<bool, 128> kEscapedASCII = [] {
    std::array<bool, 128> table{};
    for (char c : std::string_view("\\`*_{}[]<>#|!~")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

int32_t icuLength(std::string_view text) { return static_cast<int32_t>(text.size()); }

// Escapes one character (grapheme cluster) given as its UTF-8 bytes and its first scalar.
void appendInlineCharacter(std::string& out, std::string_view character, UChar32 first) {
    if (isLineBreak(first)) {
        out += ' ';
        return;
    }
    if (first >= 0 && first < 128 && kEscapedASCII[static_cast<size_t>(first)]) out += '\\';
    out += character;
}

// A Prepend character (some Arabic and Indic signs) joins the next one into its cluster, so
// punctuation after it is not the start of a character; only then are real cluster
// boundaries needed.
bool containsPrepend(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = icuLength(text);
    for (int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND) {
            return true;
        }
    }
    return false;
}

// ASCII bytes that are escaped or stand for a line break.
constexpr std::array<bool, 128> kSpecialASCII = [] {
    std::array<bool, 128> table = kEscapedASCII;
    for (char c : std::string_view("\n\v\f\r")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Outside Prepend sequences every punctuation mark and line break below is a character of
// its own, except CR LF, which is one character; so scalars can be handled one by one, and
// stretches of other text are copied whole.
void appendInlineByScalars(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = icuLength(text);
    int32_t plainStart = 0;
    const auto flushPlain = [&](int32_t end) {
        out.append(text.data() + plainStart, static_cast<size_t>(end - plainStart));
    };
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        if (bytes[i] < 0x80) {
            if (!kSpecialASCII[bytes[i]]) {
                ++i;
                continue;
            }
            flushPlain(start);
            ++i;
            if (bytes[start] == '\r' && i < length && bytes[i] == '\n') ++i;
            appendInlineCharacter(out, text.substr(static_cast<size_t>(start), 1), bytes[start]);
            plainStart = i;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (isLineBreak(c)) {
            flushPlain(start);
            out += ' ';
            plainStart = i;
        }
    }
    flushPlain(length);
}

icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) std::abort();  // ICU's data is missing
        return made;
    }();
    return *iterator;
}

void appendInlineByClusters(std::string& out, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UText utf8 = UTEXT_INITIALIZER;
    utext_openUTF8(&utf8, text.data(), static_cast<int64_t>(text.size()), &status);
    icu::BreakIterator& iterator = characterIterator();
    iterator.setText(&utf8, status);
    if (U_FAILURE(status)) std::abort();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t start = iterator.first();
    for (int32_t end = iterator.next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator.next()) {
        int32_t i = start;
        UChar32 first;
        U8_NEXT(bytes, i, icuLength(text), first);
        appendInlineCharacter(out, text.substr(static_cast<size_t>(start),
                                               static_cast<size_t>(end - start)),
                              first);
    }
    utext_close(&utf8);
}

}  // namespace

void appendInline(std::string& out, std::string_view text) {
    if (containsPrepend(text)) {
        appendInlineByClusters(out, text);
    } else {
        appendInlineByScalars(out, text);
    }
}

void appendCodeBlock(std::string& out, std::string_view text) {
    size_t longest = 0;
    for (size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at)) {
        const size_t end = std::min(text.find_first_not_of('`', at), text.size());
        longest = std::max(longest, end - at);
        at = end;
    }
    const size_t fenceLength = longest >= 3 ? longest + 1 : 3;
    out.append(fenceLength, '`');
    out += "text\n";
    out += text;
    out += '\n';
    out.append(fenceLength, '`');
    out += "\n\n";
}

void appendReferenceSeconds(std::string& out, double seconds) {
    // Fixed notation, the shortest that reads back exactly: a reader of the file sees
    // 736000000.0, never 7.36e+08. The smallest doubles take over 300 digits.
    std::array<char, 1100> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    out += text;
    // Whole numbers come out as bare digits; the file always shows a fraction.
    if (text.find_first_not_of("-0123456789") == std::string_view::npos) out += ".0";
}

}  // namespace brantle::MarkdownText

namespace brantle::RecordExport {

std::string inlineText(std::string_view text) {
    std::string out;
    MarkdownText::appendInline(out, text);
    return out;
}

std::string codeBlock(std::string_view text) {
    std::string out;
    MarkdownText::appendCodeBlock(out, text);
    return out;
}

std::string referenceSecondsText(Instant instant) {
    std::string out;
    MarkdownText::appendReferenceSeconds(out, instant);
    return out;
}

}  // namespace brantle::RecordExport
