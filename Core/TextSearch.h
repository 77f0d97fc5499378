#pragma once

#include <string>
#include <string_view>

namespace brantle {

// The form in which texts are compared when searching, as UTF-8: case folded, canonically
// decomposed, with combining marks removed, so "CAFE" finds "café". Fold a text once and
// search it often.
std::string foldedForSearch(std::string_view utf8);
// The same, appended to `out`: searching many texts can reuse one buffer.
void appendFoldedForSearch(std::string& out, std::string_view utf8);

// Whether folded `haystack` contains folded `needle` (an empty needle is always contained).
bool foldedContains(std::string_view haystack, std::string_view needle);

// Whether folding changes nothing in the UTF-8 text but ASCII capitals, which it makes small:
// true of most texts, which then need no folded copy to be searched.
bool foldingOnlyLowersASCII(std::string_view utf8);
// Whether `text` with its ASCII capitals made small contains folded `needle`: for such texts,
// exactly foldedContains(foldedForSearch(text), needle).
bool containsIgnoringASCIICase(std::string_view text, std::string_view needle);

// Exactly foldedContains(foldedForSearch(text), foldedNeedle), folding `text` into `buffer`
// only when it holds more than ASCII capitals to fold.
bool foldedTextContains(std::string_view text, std::string_view foldedNeedle, std::string& buffer);

}  // namespace brantle
