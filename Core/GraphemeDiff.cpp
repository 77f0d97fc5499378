#include "GraphemeDiff.h"

#include <algorithm>
#include <cstring>

#include "GraphemeCursor.h"
#include "UnicodeText.h"

namespace brantle {

namespace {

bool isLeadSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isTrailSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// Units in common at the start, compared a block at a time so that memcmp does the work.
size_t commonPrefixUnits(std::u16string_view a, std::u16string_view b) {
    constexpr size_t kBlock = 256;
    const size_t limit = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + kBlock <= limit && std::memcmp(a.data() + i, b.data() + i, kBlock * 2) == 0) {
        i += kBlock;
    }
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

size_t commonSuffixUnits(std::u16string_view a, std::u16string_view b) {
    constexpr size_t kBlock = 256;
    const size_t limit = std::min(a.size(), b.size());
    size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(a.data() + a.size() - n - kBlock,
                                              b.data() + b.size() - n - kBlock, kBlock * 2) == 0) {
        n += kBlock;
    }
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

enum class ClusterMatch { same, equivalent, different };

ClusterMatch compareClusters(std::u16string_view a, std::u16string_view b) {
    if (sameUnits(a, b)) return ClusterMatch::same;
    return canonicallyEqual(a, b) ? ClusterMatch::equivalent : ClusterMatch::different;
}

}  // namespace

std::optional<TextEdit> fastGraphemeDiff(std::u16string_view oldText, std::u16string_view newText) {
    GraphemeCursor oldCursor(oldText);
    GraphemeCursor newCursor(newText);

    // Prefix. Step back from the first differing unit to a whole code point, then to the last
    // cluster boundary before it: that boundary is decided by identical text in both, so it is
    // a boundary of both and every cluster before it is the same in both.
    size_t unitPrefix = commonPrefixUnits(oldText, newText);
    if (unitPrefix > 0 && isLeadSurrogate(oldText[unitPrefix - 1])) --unitPrefix;
    size_t oldPrefixEnd = oldCursor.preceding(unitPrefix);
    size_t newPrefixEnd = oldPrefixEnd;
    while (oldPrefixEnd < oldText.size() && newPrefixEnd < newText.size()) {
        const size_t oldNext = oldCursor.following(oldPrefixEnd);
        const size_t newNext = newCursor.following(newPrefixEnd);
        const ClusterMatch match =
            compareClusters(oldText.substr(oldPrefixEnd, oldNext - oldPrefixEnd),
                            newText.substr(newPrefixEnd, newNext - newPrefixEnd));
        if (match == ClusterMatch::equivalent) return std::nullopt;
        if (match == ClusterMatch::different) break;
        oldPrefixEnd = oldNext;
        newPrefixEnd = newNext;
    }

    // Suffix anchor: the first offset inside the common unit suffix that is a boundary of both
    // texts. The text after it is identical, and so is its segmentation.
    size_t unitSuffix = commonSuffixUnits(oldText, newText);
    size_t newAnchor = newText.size() - unitSuffix;
    if (newAnchor < newText.size() && newAnchor > 0 && isTrailSurrogate(newText[newAnchor]) &&
        isLeadSurrogate(newText[newAnchor - 1])) {
        ++newAnchor;
    }
    const size_t lengthGap = newText.size() - oldText.size();  // modular, like the offsets
    auto oldOffset = [&](size_t newOffset) { return newOffset - lengthGap; };
    while (!(newCursor.isBoundary(newAnchor) && oldCursor.isBoundary(oldOffset(newAnchor)))) {
        newAnchor = newCursor.following(newAnchor);
    }
    size_t oldSuffixStart = oldOffset(newAnchor);
    size_t newSuffixStart = newAnchor;

    if (oldSuffixStart < oldPrefixEnd || newSuffixStart < newPrefixEnd) {
        // The identical tail reaches into the prefix of one text: the suffix is as long as the
        // shorter remainder after the prefix, all of it inside the tail.
        const size_t length =
            std::min(oldText.size() - oldPrefixEnd, newText.size() - newPrefixEnd);
        return TextEdit{oldPrefixEnd, oldText.size() - length, newPrefixEnd,
                        newText.size() - length};
    }
    while (oldSuffixStart > oldPrefixEnd && newSuffixStart > newPrefixEnd) {
        const size_t oldPrevious = oldCursor.preceding(oldSuffixStart);
        const size_t newPrevious = newCursor.preceding(newSuffixStart);
        const ClusterMatch match =
            compareClusters(oldText.substr(oldPrevious, oldSuffixStart - oldPrevious),
                            newText.substr(newPrevious, newSuffixStart - newPrevious));
        if (match == ClusterMatch::equivalent) return std::nullopt;
        if (match == ClusterMatch::different) break;
        oldSuffixStart = oldPrevious;
        newSuffixStart = newPrevious;
    }
    return TextEdit{oldPrefixEnd, oldSuffixStart, newPrefixEnd, newSuffixStart};
}

}  // namespace brantle
