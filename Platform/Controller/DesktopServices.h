#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Expected.h"

namespace brantle {

// State of this program's start-at-login registration.
enum class LoginItemStatus {
    notRegistered,
    enabled,
    requiresApproval,  // registered, but the desktop waits for the user to approve it
    notFound,
};

// How the desktop lets this program read the clipboard. Desktops without such a permission
// (every Linux desktop) report `unrestricted`.
enum class ClipboardAccessBehaviour {
    unrestricted,
    systemDecides,
    askEachTime,
    alwaysAllow,
    alwaysDeny,
};

// Settings pages the permission buttons open.
enum class PrivacyPane {
    accessibility,
    inputMonitoring,
};

// What can be read from an installed application's desktop entry.
struct ApplicationBundleInfo {
    std::optional<std::string> bundleID;     // the desktop-entry id
    std::optional<std::string> displayName;  // the entry's localized Name
    std::optional<std::string> bundleName;   // the entry's untranslated Name
};

// An application installed on this system, as its desktop entry describes it.
struct InstalledApplication {
    std::string id;    // the desktop-entry id, "org.keepassxc.KeePassXC"
    std::string name;  // the entry's localized Name
    std::vector<std::string> categories;
    std::vector<std::string> keywords;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

struct SavePanelRequest {
    std::string title;
    std::string prompt;           // the confirming button
    std::string initialFileName;
    std::string fileExtension;    // "md" or "jsonl"
};

struct OpenApplicationPanelRequest {
    std::string title;
    std::string prompt;
    std::filesystem::path initialFolder;  // the system's applications folder
};

// The desktop around the program: settings, start at login, permissions outside capture,
// clipboard, file panels, opening folders and links, installed applications, and the
// program's own identity. The controller and the windows use nothing else of the desktop, so
// tests and the replay tool run them against a fake. All calls happen on the main thread.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Settings store: a missing bool reads as false, missing data as nothing.
    virtual bool readBool(const std::string& key) = 0;
    virtual std::optional<std::string> readData(const std::string& key) = 0;
    virtual void writeBool(const std::string& key, bool value) = 0;
    virtual void writeData(const std::string& key, const std::string& value) = 0;

    // Start at login.
    virtual LoginItemStatus loginItemStatus() = 0;
    virtual Expected<Done, std::string> registerLoginItem() = 0;
    virtual Expected<Done, std::string> unregisterLoginItem() = 0;
    virtual void openLoginItemsSettings() = 0;

    // Permissions the controller checks and asks for.
    virtual bool isAccessibilityTrusted() = 0;
    // Asks the desktop to trust this program for accessibility (it may show a prompt).
    virtual void requestAccessibilityTrust() = 0;
    virtual bool isInputMonitoringGranted() = 0;
    virtual void requestInputMonitoring() = 0;
    virtual ClipboardAccessBehaviour clipboardAccessBehaviour() = 0;
    virtual void openPrivacySettings(PrivacyPane pane) = 0;

    // Clipboard (plain text).
    virtual bool setClipboardText(const std::string& text) = 0;
    virtual std::optional<std::string> clipboardText() = 0;

    // Panels. The save panel runs modally and returns the chosen file; the open panel for
    // applications answers later through its completion.
    virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) = 0;
    virtual void runOpenApplicationPanel(const OpenApplicationPanelRequest& request,
                                         std::function<void(std::optional<std::filesystem::path>)> completion) = 0;

    // Workspace.
    virtual void openURL(const std::string& url) = 0;
    virtual void openFolder(const std::filesystem::path& folder) = 0;
    virtual std::optional<std::filesystem::path> applicationLocation(const std::string& bundleID) = 0;

    // Installed applications and this program.
    virtual std::optional<ApplicationBundleInfo> readApplicationBundle(const std::filesystem::path& location) = 0;
    // The applications the desktop's launcher lists, one per desktop-entry id. A desktop that
    // cannot tell has none.
    virtual std::vector<InstalledApplication> installedApplications() { return {}; }
    virtual std::string ownBundleID() = 0;
};

}  // namespace brantle
