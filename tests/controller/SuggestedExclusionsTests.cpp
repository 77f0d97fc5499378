#include "ControllerTestSupport.h"
#include "Platform/Controller/SensitiveApplications.h"

namespace brantle {
namespace {

using testing::ControllerTest;

InstalledApplication installed(std::string id, std::string name, std::vector<std::string> categories,
                               std::vector<std::string> keywords = {}) {
    return InstalledApplication{std::move(id), std::move(name), std::move(categories), std::move(keywords)};
}

TEST(SensitiveApplications, PasswordManagersAndKeyStoresByIdOrCategory) {
    struct Case {
        InstalledApplication app;
        bool sensitive;
    };
    const std::vector<Case> cases = {
        {installed("org.keepassxc.KeePassXC", "KeePassXC", {"Utility", "Security", "Qt"}), true},
        {installed("com.bitwarden.desktop", "Bitwarden", {"Utility"}), true},
        {installed("1password", "1Password", {"Office"}), true},
        {installed("org.gnome.seahorse.Application", "密码和密钥", {"GTK", "GNOME", "Utility", "Security"}), true},
        {installed("org.example.Vault", "Example", {"Utility", "PasswordManager"}), true},
        {installed("org.example.Keys", "Key Manager", {"Security"}, {"keyring", "gpg"}), true},
        {installed("org.example.Safe", "密码本", {"Security"}), true},
        // Security alone is firewalls and virus scanners; a password word alone is not enough.
        {installed("gufw", "Firewall Configuration", {"GNOME", "Security"}, {"network"}), false},
        {installed("org.example.Notes", "Password ideas", {"Office"}), false},
        {installed("org.gnome.TextEditor", "Text Editor", {"GNOME", "Utility", "TextEditor"}), false},
        // Ids compare ignoring case; only whole ids count.
        {installed("KeePassXC", "KeePassXC", {}), true},
        {installed("keepassxc-helper", "Helper", {}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSensitiveApplication(c.app), c.sensitive) << c.app.id;
    }
}

TEST_F(ControllerTest, SuggestsTheInstalledSensitiveApplicationsNotExcludedYet) {
    desktop.installed = {
        installed("org.keepassxc.KeePassXC", "KeePassXC", {"Utility", "Security"}),
        installed("org.gnome.TextEditor", "Text Editor", {"Utility"}),
        installed("com.bitwarden.desktop", "Bitwarden", {"Utility"}),
        installed("org.gnome.seahorse.Application", "Passwords and Keys", {"Security"}, {"keyring"}),
        // This program itself is never suggested, whatever its entry says.
        installed("org.brantle.Brantle", "Brantle", {"Utility", "PasswordManager"}),
    };
    desktop.data["excludedApps"] = R"([{"bundleID":"com.bitwarden.desktop","name":"Bitwarden"}])";
    RecorderController& c = started();
    const std::vector<AppIdentity> expected{{"KeePassXC", "org.keepassxc.KeePassXC"},
                                            {"Passwords and Keys", "org.gnome.seahorse.Application"}};
    EXPECT_EQ(c.suggestedExclusions(), expected);

    // Excluding one by hand takes it off the list; excluding the rest is one change.
    c.removeExclusion("com.bitwarden.desktop");
    EXPECT_EQ(c.suggestedExclusions().size(), 3u);
    c.excludeApps(c.suggestedExclusions());
    EXPECT_TRUE(c.suggestedExclusions().empty());
    EXPECT_EQ(c.excludedApps(), (std::vector<AppIdentity>{{"Bitwarden", "com.bitwarden.desktop"},
                                                          {"KeePassXC", "org.keepassxc.KeePassXC"},
                                                          {"Passwords and Keys", "org.gnome.seahorse.Application"}}));
    EXPECT_EQ(desktop.data["excludedApps"].find("org.keepassxc.KeePassXC") != std::string::npos, true);

    // Newly installed applications appear when the controller looks again.
    desktop.installed.push_back(installed("org.gnome.World.Secrets", "Secrets", {"GNOME", "Utility"}));
    EXPECT_TRUE(c.suggestedExclusions().empty());
    c.refreshSuggestedExclusions();
    EXPECT_EQ(c.suggestedExclusions(), (std::vector<AppIdentity>{{"Secrets", "org.gnome.World.Secrets"}}));
}

TEST_F(ControllerTest, DemoModeSuggestsNothing) {
    desktop.installed = {installed("org.keepassxc.KeePassXC", "KeePassXC", {"Security"})};
    RecorderController& c = started({"--demo"});
    c.refreshSuggestedExclusions();
    EXPECT_TRUE(c.suggestedExclusions().empty());
}

}  // namespace
}  // namespace brantle
