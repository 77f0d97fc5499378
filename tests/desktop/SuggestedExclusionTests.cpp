// Password managers and key stores found among the installed applications and offered for
// exclusion in setup (ticked) and in the settings (one click each).
#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdlib>

#include "DesktopTestSupport.h"
#include "Kelvora/Services/InstalledApplications.h"
#include "Kelvora/Views/RecorderSettingsView.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/SetupView.h"
#include "Platform/Controller/SensitiveApplications.h"

namespace brantle {
namespace {

using testing::DesktopTest;

// Points XDG_DATA_HOME and XDG_DATA_DIRS at temporary folders for the test's duration.
class TemporaryDataDirs {
public:
    TemporaryDataDirs() {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_DATA_HOME", (root() / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", ((root() / "first").string() + ":" + (root() / "second").string()).c_str(), 1);
    }
    ~TemporaryDataDirs() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    std::filesystem::path root() const { return folder_.path(); }
    void entry(const std::string& dataDir, const std::string& file, const std::string& lines) {
        const std::filesystem::path path = root() / dataDir / "applications" / file;
        std::filesystem::create_directories(path.parent_path());
        testing::writeFile(path, "[Desktop Entry]\n" + lines);
    }

private:
    testing::TemporaryFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(InstalledApplications, EntriesOfTheDataDirsInOrderWithSensitiveOnesSuggested) {
    TemporaryDataDirs dirs;
    dirs.entry("first", "org.keepassxc.KeePassXC.desktop",
               "Type=Application\nName=KeePassXC\nCategories=Utility;Security;Qt;\n");
    dirs.entry("second", "org.keepassxc.KeePassXC.desktop", "Type=Application\nName=Shadowed\n");
    dirs.entry("first", "org.gnome.seahorse.Application.desktop",
               "Type=Application\nName=Passwords and Keys\nName[zh_CN]=密码和密钥\nCategories=GTK;GNOME;Utility;Security;\n");
    // Hidden by the user's own entry: not installed as far as the launcher goes.
    dirs.entry("home", "com.bitwarden.desktop.desktop", "Type=Application\nName=Bitwarden\nHidden=true\n");
    dirs.entry("first", "com.bitwarden.desktop.desktop", "Type=Application\nName=Bitwarden\nCategories=Utility;\n");
    dirs.entry("second", "kde/walletmanager.desktop",
               "Type=Application\nName=KWalletManager\nCategories=Qt;KDE;Security;\nKeywords=wallet;password;\n");
    dirs.entry("second", "org.gnome.TextEditor.desktop", "Type=Application\nName=Text Editor\nCategories=GNOME;Utility;\n");
    dirs.entry("second", "help.desktop", "Type=Link\nName=Help\nCategories=Security;PasswordManager;\n");
    dirs.entry("second", "helper.desktop", "Type=Application\nName=Helper\nNoDisplay=true\nCategories=PasswordManager;\n");

    const std::vector<InstalledApplication> apps =
        installedApplications(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation), QStringLiteral("zh_CN"));
    std::vector<std::string> ids;
    for (const InstalledApplication& app : apps) ids.push_back(app.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"kde-walletmanager", "org.gnome.TextEditor", "org.gnome.seahorse.Application",
                                             "org.keepassxc.KeePassXC"}));
    EXPECT_EQ(suggestedExclusions(apps, {{"KWalletManager", "kde-walletmanager"}}),
              (std::vector<AppIdentity>{{"KeePassXC", "org.keepassxc.KeePassXC"}, {"密码和密钥", "org.gnome.seahorse.Application"}}));
}

const std::vector<InstalledApplication> kPasswordManagers = {
    {"org.keepassxc.KeePassXC", "KeePassXC", {"Utility", "Security"}, {}},
    {"org.gnome.seahorse.Application", "Passwords and Keys", {"Security"}, {}},
    {"org.gnome.TextEditor", "Text Editor", {"Utility"}, {}},
};

TEST_F(DesktopTest, SetupTicksTheSuggestionsAndExcludesTheTickedOnesOnFinishing) {
    desktop.bools.clear();
    desktop.installed = kPasswordManagers;
    launch();
    SetupView& setup = *view().setupView();
    std::vector<QCheckBox*> boxes = setup.suggestionBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("KeePassXC"));
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("Passwords and Keys"));
    EXPECT_TRUE(boxes[0]->isChecked());
    EXPECT_TRUE(boxes[1]->isChecked());
    boxes[1]->click();

    setup.startButton()->click();
    settle();
    EXPECT_TRUE(app->controller().hasCompletedSetup());
    EXPECT_EQ(app->controller().excludedApps(), (std::vector<AppIdentity>{{"KeePassXC", "org.keepassxc.KeePassXC"}}));
    EXPECT_EQ(app->controller().suggestedExclusions(),
              (std::vector<AppIdentity>{{"Passwords and Keys", "org.gnome.seahorse.Application"}}));
}

TEST_F(DesktopTest, SettingsExcludeASuggestionWithOneClick) {
    desktop.installed = kPasswordManagers;
    launch();
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    std::vector<QPushButton*> buttons = settings->suggestionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("不记录Passwords and Keys"));
    buttons[1]->click();
    settle();
    EXPECT_EQ(app->controller().excludedApps(),
              (std::vector<AppIdentity>{{"Passwords and Keys", "org.gnome.seahorse.Application"}}));
    EXPECT_EQ(settings->suggestionButtons().size(), 1u);
    EXPECT_EQ(settings->restoreButtons().size(), 1u);
    settings->suggestionButtons()[0]->click();
    settle();
    EXPECT_TRUE(settings->suggestionButtons().empty());
    EXPECT_FALSE(settings->suggestionList()->isVisibleTo(settings));
}

}  // namespace
}  // namespace brantle
