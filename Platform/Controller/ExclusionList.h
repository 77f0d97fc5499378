#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/InputRecord.h"

namespace brantle {

// Sorts applications by name as a file browser does (case-insensitive, digits by numeric
// value); applications of equal name keep their order.
void sortByName(std::vector<AppIdentity>& apps);

// The settings form: a compact JSON array of {"bundleID", "name"} objects in list order.
std::string encodeExclusions(const std::vector<AppIdentity>& apps);
// Nothing when the text is not such an array (an element lacking a member spoils it all).
std::optional<std::vector<AppIdentity>> decodeExclusions(const std::string& data);

std::set<std::string> bundleIDsOf(const std::vector<AppIdentity>& apps);

}  // namespace brantle
