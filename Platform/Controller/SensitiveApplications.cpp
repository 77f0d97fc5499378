#include "Platform/Controller/SensitiveApplications.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "Platform/Controller/ExclusionList.h"

namespace brantle {

namespace {

// Desktop-entry ids of password managers and key stores packaged for Linux (distribution
// packages, Flatpak and the vendors' own packages), compared ignoring case.
constexpr std::array<std::string_view, 22> kKnownIDs{
    "org.keepassxc.keepassxc", "keepassxc",          "keepass2",           "keepass",
    "com.bitwarden.desktop",   "bitwarden",          "1password",          "com.onepassword.onepassword",
    "org.gnome.seahorse.application", "seahorse",    "org.kde.kwalletmanager5", "kwalletmanager5",
    "org.kde.kwalletmanager",  "kwalletmanager",     "org.gnome.world.secrets", "org.gnome.passwordsafe",
    "gnome-passwordsafe",      "qtpass",             "enpass",             "io.enpass.enpass",
    "com.github.gopasspw.gopass", "proton-pass",
};

// Words in a "Security" entry's name or keywords that mean it holds secrets.
constexpr std::array<std::string_view, 9> kSecretWords{
    "password", "passwort", "keyring", "vault", "secret", "credential", "密码", "密钥", "钥匙",
};

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool hasCategory(const InstalledApplication& app, std::string_view category) {
    return std::find(app.categories.begin(), app.categories.end(), category) != app.categories.end();
}

bool speaksOfSecrets(const InstalledApplication& app) {
    std::string words = lowered(app.name);
    for (const std::string& keyword : app.keywords) words += "\n" + lowered(keyword);
    return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                       [&](std::string_view word) { return words.find(word) != std::string::npos; });
}

}  // namespace

bool isSensitiveApplication(const InstalledApplication& app) {
    const std::string id = lowered(app.id);
    if (std::find(kKnownIDs.begin(), kKnownIDs.end(), id) != kKnownIDs.end()) return true;
    if (hasCategory(app, "PasswordManager")) return true;
    return hasCategory(app, "Security") && speaksOfSecrets(app);
}

std::vector<AppIdentity> suggestedExclusions(const std::vector<InstalledApplication>& installed,
                                             const std::vector<AppIdentity>& excluded) {
    std::set<std::string> known;
    for (const AppIdentity& app : excluded) known.insert(app.bundleID);
    std::vector<AppIdentity> suggested;
    for (const InstalledApplication& app : installed) {
        if (!isSensitiveApplication(app) || !known.insert(app.id).second) continue;
        suggested.push_back(AppIdentity{app.name.empty() ? app.id : app.name, app.id});
    }
    sortByName(suggested);
    return suggested;
}

}  // namespace brantle
