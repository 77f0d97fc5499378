#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brantle {

// The change between two texts as whole grapheme clusters: old[oldStart, oldEnd) was replaced
// by new[newStart, newEnd). Offsets are UTF-16 units. The prefix before the change and the
// suffix after it are identical unit for unit in both texts.
struct TextEdit {
    size_t oldStart = 0;
    size_t oldEnd = 0;
    size_t newStart = 0;
    size_t newEnd = 0;

    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// The longest common prefix of the two texts in clusters, then the longest common suffix that
// does not overlap it, found by comparing units and segmenting only around the changed window.
// Clusters are equal when canonically equivalent; when such an equal pair is not also equal
// unit for unit (the application re-normalised its text), the answer cannot be told from units
// and nothing is returned: the caller then compares every cluster.
// The texts must differ.
std::optional<TextEdit> fastGraphemeDiff(std::u16string_view oldText, std::u16string_view newText);

}  // namespace brantle
