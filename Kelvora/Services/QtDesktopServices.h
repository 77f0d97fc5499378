#pragma once

#include <QString>

#include "Kelvora/Services/AutostartEntry.h"
#include "Kelvora/Services/SettingsFile.h"
#include "Platform/Controller/DesktopServices.h"

namespace brantle {

// The desktop services of a Linux session, with Qt: the settings file and the autostart entry
// under the configuration folder, the clipboard, file dialogs, opening folders and links,
// installed applications' desktop entries, and the accessibility switch on the session bus.
class QtDesktopServices final : public DesktopServices {
public:
    struct Configuration {
        QString configDirectory;  // $XDG_CONFIG_HOME (or ~/.config)
        QString programPath;      // what the autostart entry runs
        QString applicationID = QStringLiteral("org.brantle.Brantle");
    };

    explicit QtDesktopServices(Configuration configuration);

    // The configuration folder the environment names.
    static QString standardConfigDirectory();

    bool readBool(const std::string& key) override { return settings_.readBool(key); }
    std::optional<std::string> readData(const std::string& key) override { return settings_.readData(key); }
    void writeBool(const std::string& key, bool value) override { settings_.writeBool(key, value); }
    void writeData(const std::string& key, const std::string& value) override { settings_.writeData(key, value); }

    LoginItemStatus loginItemStatus() override { return autostart_.status(); }
    Expected<Done, std::string> registerLoginItem() override { return autostart_.enable(); }
    Expected<Done, std::string> unregisterLoginItem() override { return autostart_.disable(); }
    void openLoginItemsSettings() override {}

    bool isAccessibilityTrusted() override;
    void requestAccessibilityTrust() override;
    bool isInputMonitoringGranted() override;
    void requestInputMonitoring() override {}
    ClipboardAccessBehaviour clipboardAccessBehaviour() override { return ClipboardAccessBehaviour::unrestricted; }
    void openPrivacySettings(PrivacyPane pane) override;

    bool setClipboardText(const std::string& text) override;
    std::optional<std::string> clipboardText() override;

    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override;
    void runOpenApplicationPanel(const OpenApplicationPanelRequest& request,
                                 std::function<void(std::optional<std::filesystem::path>)> completion) override;

    void openURL(const std::string& url) override;
    void openFolder(const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> applicationLocation(const std::string& bundleID) override;
    std::optional<ApplicationBundleInfo> readApplicationBundle(const std::filesystem::path& location) override;
    std::vector<InstalledApplication> installedApplications() override;
    std::string ownBundleID() override { return applicationID_.toStdString(); }

private:
    QString applicationID_;
    SettingsFile settings_;
    AutostartEntry autostart_;
};

}  // namespace brantle
