#pragma once

#include <string>
#include <string_view>

namespace brantle {

// The form in which texts are compared when searching: case folded, canonically decomposed,
// with combining marks removed, so "CAFE" finds "café". Fold a text once and search it often.
std::u16string foldedForSearch(std::string_view utf8);

// Whether folded `haystack` contains folded `needle` (an empty needle is always contained).
bool foldedContains(std::u16string_view haystack, std::u16string_view needle);

}  // namespace brantle
