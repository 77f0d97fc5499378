#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

// Quick forms of the search folding and the character count for journal text. Most of a
// journal is ASCII and Han characters, which fold to themselves (ASCII letters to lower case)
// and are each one character; only the stretches in between go through ICU. The results are
// exactly those of foldedForSearch and characterCount.

// foldedForSearch(text), ICU only for the stretches that need it.
std::string quickFolded(std::string_view utf8);
// The grapheme clusters of the text, as characterCount counts them.
size_t quickCharacterCount(std::string_view utf8);
// Whether folding the text only lowers its ASCII letters: such a text is searched as it is.
bool foldsToAsciiLower(std::string_view utf8, std::string_view folded);
// Whether the text, its ASCII letters lowered, contains the folded needle: the same answer as
// foldedContains(foldedForSearch(text), needle) for a text that foldsToAsciiLower.
bool asciiLowerContains(std::string_view text, std::string_view foldedNeedle);

// A stretch of a text that folding changes beyond lowering ASCII letters, and what it folds to.
// Most texts have none or a few, so a text is kept as its edits rather than a folded copy.
struct FoldEdit {
    uint32_t at = 0;
    uint32_t length = 0;
    std::string folded;
    friend bool operator==(const FoldEdit&, const FoldEdit&) = default;
};
std::vector<FoldEdit> foldEdits(std::string_view utf8);
// Whether the folded form of the text made of `runs` (joined) holds the folded needle, its
// folded form being the text with its ASCII letters lowered and `edits` (of the joined text,
// in order) applied: the same answer as foldedContains(foldedForSearch(joined), needle).
bool editedContains(std::span<const std::string_view> runs, const std::vector<FoldEdit>& edits,
                    std::string_view foldedNeedle);

// Whether the code point starting at `at` (of `length` bytes) is one of those the quick forms
// handle themselves; exposed for the tests that check them against ICU.
bool isPlainCodePoint(std::string_view utf8, size_t at, size_t& length);

}  // namespace brantle
