#include "Platform/Controller/ExclusionList.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <nlohmann/json.hpp>

namespace brantle {

void sortByName(std::vector<AppIdentity>& apps) {
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale (LANG=C) collates by code point; names then sort by the root order.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(apps.begin(), apps.end(), [](const AppIdentity& a, const AppIdentity& b) { return a.name < b.name; });
        return;
    }
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setStrength(icu::Collator::SECONDARY);  // case does not count
    std::stable_sort(apps.begin(), apps.end(), [&](const AppIdentity& a, const AppIdentity& b) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compareUTF8(a.name, b.name, compareStatus) == UCOL_LESS;
    });
}

std::string encodeExclusions(const std::vector<AppIdentity>& apps) {
    nlohmann::json array = nlohmann::json::array();
    for (const AppIdentity& app : apps) array.push_back({{"name", app.name}, {"bundleID", app.bundleID}});
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<AppIdentity>> decodeExclusions(const std::string& data) {
    const nlohmann::json array = nlohmann::json::parse(data, nullptr, false);
    if (!array.is_array()) return std::nullopt;
    std::vector<AppIdentity> apps;
    for (const nlohmann::json& element : array) {
        if (!element.is_object()) return std::nullopt;
        const auto name = element.find("name");
        const auto bundleID = element.find("bundleID");
        if (name == element.end() || bundleID == element.end() || !name->is_string() || !bundleID->is_string()) {
            return std::nullopt;
        }
        apps.push_back(AppIdentity{name->get<std::string>(), bundleID->get<std::string>()});
    }
    return apps;
}

std::set<std::string> bundleIDsOf(const std::vector<AppIdentity>& apps) {
    std::set<std::string> ids;
    for (const AppIdentity& app : apps) ids.insert(app.bundleID);
    return ids;
}

}  // namespace brantle
