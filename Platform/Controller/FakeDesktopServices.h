#pragma once

#include <map>

#include "Platform/Controller/DesktopServices.h"

namespace brantle {

// An in-memory desktop for tests and the replay tool: settings in a map, panels answered from
// queued choices, and every outward request (opening folders, links, settings pages) noted
// instead of done. Permission answers come from fields, or from a provider when one is set
// (the replay tool asks its scripted capture platform, so both sides agree).
class FakeDesktopServices final : public DesktopServices {
public:
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> data;

    LoginItemStatus loginStatus = LoginItemStatus::notRegistered;
    std::optional<std::string> loginItemFailure;          // registering or unregistering fails with it
    LoginItemStatus statusAfterRegistering = LoginItemStatus::enabled;

    bool accessibilityTrusted = true;
    bool inputMonitoringGranted = true;
    std::function<bool()> accessibilityProvider;
    std::function<bool()> inputMonitoringProvider;
    ClipboardAccessBehaviour clipboardBehaviour = ClipboardAccessBehaviour::unrestricted;

    std::optional<std::string> clipboard;
    bool clipboardAcceptsText = true;

    std::vector<std::optional<std::filesystem::path>> savePanelAnswers;  // taken from the front
    std::vector<SavePanelRequest> savePanelRequests;
    std::optional<std::filesystem::path> openPanelAnswer;

    std::map<std::filesystem::path, ApplicationBundleInfo> bundles;
    std::vector<InstalledApplication> installed;
    std::map<std::string, std::filesystem::path> applicationLocations;
    std::string ownID = "org.brantle.Brantle";

    // What the program asked the desktop to do.
    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<PrivacyPane> openedPrivacyPanes;
    int accessibilityRequests = 0;
    int inputMonitoringRequests = 0;
    int clipboardReads = 0;
    int loginItemsSettingsOpened = 0;

    bool readBool(const std::string& key) override {
        const auto found = bools.find(key);
        return found != bools.end() && found->second;
    }
    std::optional<std::string> readData(const std::string& key) override {
        const auto found = data.find(key);
        if (found == data.end()) return std::nullopt;
        return found->second;
    }
    void writeBool(const std::string& key, bool value) override { bools[key] = value; }
    void writeData(const std::string& key, const std::string& value) override { data[key] = value; }

    LoginItemStatus loginItemStatus() override { return loginStatus; }
    Expected<Done, std::string> registerLoginItem() override {
        if (loginItemFailure) return Unexpected{*loginItemFailure};
        loginStatus = statusAfterRegistering;
        return Done{};
    }
    Expected<Done, std::string> unregisterLoginItem() override {
        if (loginItemFailure) return Unexpected{*loginItemFailure};
        loginStatus = LoginItemStatus::notRegistered;
        return Done{};
    }
    void openLoginItemsSettings() override { ++loginItemsSettingsOpened; }

    bool isAccessibilityTrusted() override {
        return accessibilityProvider ? accessibilityProvider() : accessibilityTrusted;
    }
    void requestAccessibilityTrust() override { ++accessibilityRequests; }
    bool isInputMonitoringGranted() override {
        return inputMonitoringProvider ? inputMonitoringProvider() : inputMonitoringGranted;
    }
    void requestInputMonitoring() override { ++inputMonitoringRequests; }
    ClipboardAccessBehaviour clipboardAccessBehaviour() override { return clipboardBehaviour; }
    void openPrivacySettings(PrivacyPane pane) override { openedPrivacyPanes.push_back(pane); }

    bool setClipboardText(const std::string& text) override {
        if (!clipboardAcceptsText) return false;
        clipboard = text;
        return true;
    }
    std::optional<std::string> clipboardText() override {
        ++clipboardReads;
        return clipboard;
    }

    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override {
        savePanelRequests.push_back(request);
        if (savePanelAnswers.empty()) return std::nullopt;
        auto answer = savePanelAnswers.front();
        savePanelAnswers.erase(savePanelAnswers.begin());
        return answer;
    }
    void runOpenApplicationPanel(const OpenApplicationPanelRequest&,
                                 std::function<void(std::optional<std::filesystem::path>)> completion) override {
        completion(openPanelAnswer);
    }

    void openURL(const std::string& url) override { openedURLs.push_back(url); }
    void openFolder(const std::filesystem::path& folder) override { openedFolders.push_back(folder); }
    std::optional<std::filesystem::path> applicationLocation(const std::string& bundleID) override {
        const auto found = applicationLocations.find(bundleID);
        if (found == applicationLocations.end()) return std::nullopt;
        return found->second;
    }
    std::optional<ApplicationBundleInfo> readApplicationBundle(const std::filesystem::path& location) override {
        const auto found = bundles.find(location);
        if (found == bundles.end()) return std::nullopt;
        return found->second;
    }
    std::vector<InstalledApplication> installedApplications() override { return installed; }
    std::string ownBundleID() override { return ownID; }
};

}  // namespace brantle
