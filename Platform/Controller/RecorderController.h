#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/RecordList.h"
#include "Platform/Capture/CaptureService.h"
#include "Platform/Controller/DesktopServices.h"
#include "Platform/Controller/PauseClock.h"
#include "Platform/Controller/RetentionRule.h"
#include "Platform/Controller/RunMode.h"
#include "Platform/MainLoop.h"
#include "Platform/Store/RecorderStorage.h"

namespace brantle {

// The observable properties of the controller, named in change notifications.
enum class ControllerProperty {
    records,
    status,
    isRecording,
    isPaused,
    accessibilityGranted,
    inputMonitoringGranted,
    clipboardAccessGranted,
    lastError,
    unreadableFiles,
    launchAtLogin,
    hasCompletedSetup,
    excludedApps,
    currentApp,
    clipboardAccessDescription,
    pausedUntil,
    retentionDays,
    suggestedExclusions,
};


// The one application controller: it owns the capture service and the store's serial owner,
// buffers and saves what capture produces, applies the recording rule, and holds everything
// the windows and the menu show. Views read its properties and call its commands; it runs on
// the main loop and never blocks it. Time, the desktop and the capture platform are injected.
class RecorderController {
public:
    struct Environment {
        MainLoop& loop;
        DesktopServices& desktop;
        CapturePlatform& capturePlatform;
        // Where the capture trace goes when "--capture-diagnostics" is given.
        CaptureDiagnostics::Sink diagnosticsSink = CaptureDiagnostics::standardError();
    };

    // Reads the command line (program path first) and the settings; starts nothing.
    RecorderController(std::vector<std::string> arguments, const std::filesystem::path& defaultDirectory,
                       Environment environment);
    ~RecorderController();
    RecorderController(const RecorderController&) = delete;
    RecorderController& operator=(const RecorderController&) = delete;

    // Called with the property whenever one really changes.
    std::function<void(ControllerProperty)> onChange;

    // Observable state.
    const RecordList& records() const { return records_; }
    const std::string& status() const { return status_; }
    bool isRecording() const { return isRecording_; }
    bool isPaused() const { return isPaused_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool inputMonitoringGranted() const { return inputMonitoringGranted_; }
    bool clipboardAccessGranted() const { return clipboardAccessGranted_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const std::vector<std::string>& unreadableFiles() const { return unreadableFiles_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    bool hasCompletedSetup() const { return hasCompletedSetup_; }
    const std::vector<AppIdentity>& excludedApps() const { return excludedApps_; }
    const std::optional<AppIdentity>& currentApp() const { return currentApp_; }
    const std::string& clipboardAccessDescription() const { return clipboardAccessDescription_; }
    // When a pause for a while ends; nothing for the plain pause and while recording.
    const std::optional<Instant>& pausedUntil() const { return pausedUntil_; }
    // How many days the journal is kept; kKeepForever for ever.
    int retentionDays() const { return retentionDays_; }
    // Password managers and key stores installed here and not excluded yet.
    const std::vector<AppIdentity>& suggestedExclusions() const { return suggestedExclusions_; }

    bool isDemo() const { return mode_.isDemo; }
    const std::filesystem::path& directory() const { return mode_.directory; }
    // Mutations captured but not saved yet.
    size_t unsavedCount() const { return pending_.size(); }

    // Start-up: wires capture, loads the store, checks permissions, starts the permission poll.
    void start();

    // Saving.
    void retrySave();
    void clearError();
    // Stops capture, waits for running work, saves what is left; answers true when nothing
    // unsaved remains. The program may quit only then.
    void shutdown(std::function<void(bool)> completion);

    // Permissions and the recording state.
    void refreshPermissions();
    void requestAccessibility();
    void requestInputMonitoring();
    void requestClipboardAccess();
    void togglePause();
    // Pauses (or keeps paused) until the end of the length from now, then resumes by itself.
    void pauseFor(PauseLength length);
    void finishSetup(bool startRecording);
    void setLaunchAtLogin(bool enabled);

    // The user's commands.
    void excludeCurrentApp();
    void excludeApp(const std::filesystem::path& location);
    void excludeApps(const std::vector<AppIdentity>& apps);
    // Looks at the installed applications again for suggestions (start does it once).
    void refreshSuggestedExclusions();
    void removeExclusion(const std::string& bundleID);
    bool copyRecords(const std::vector<InputRecord>& records);
    bool exportRecords(const std::vector<InputRecord>& records, bool asJSONL);
    void deleteRecords(const std::unordered_set<Uuid>& ids);
    // What keeping the journal for that many days would remove now, to confirm before choosing.
    RetentionPlan retentionPlan(int keepDays) const { return expiredDays(records_, keepDays, loop_.now()); }
    // Keeps the journal for that many days from now on (kKeepForever: for ever) and removes
    // the older days at once, at every start and once a day.
    void setRetentionDays(int keepDays);
    void openDataFolder();

    // Blocks until the store's worker is idle; for the replay tool and tests, whose virtual
    // clock must not move while the worker is busy.
    void waitForStorage() { storage_.waitUntilIdle(); }

    // "Brantle-DAY.md" (or the first and last day joined by "_", or today) for an export.
    static std::string exportFileName(const std::vector<InputRecord>& records, bool asJSONL, Instant now,
                                      const std::string& timeZoneID);

private:
    // Start-up and loading (RecorderController.cpp).
    void loadStore();
    void finishLoad(Expected<RecorderStorage::Snapshot, std::string> result);
    void applySnapshot(const RecorderStorage::Snapshot& snapshot);
    void afterLoad(std::function<void()> next);

    // Saving (ControllerSaving.cpp).
    void receive(const std::vector<RecordMutation>& mutations);
    void flushPending();
    void saveNextBatch();
    void finishSaveRound(std::map<Uuid, RecordMutation> batch, RecorderStorage::SaveOutcome outcome);
    void afterSaveLoop(std::function<void()> next);
    void holdAfterSaveFailure(const std::string& message);

    // Permissions and the recording rule (ControllerRecording.cpp).
    void reconcileRecording();
    bool recordingAllowed() const;
    void stopCapture();

    // Pausing for a while (ControllerPausing.cpp).
    bool canTogglePause() const;
    void readStoredPauseEnd();
    void setPaused(bool paused, std::optional<Instant> until);
    void scheduleResume();
    void resumeIfDue();
    std::string pausedStatus() const;

    // Keeping the journal for some days (ControllerRetention.cpp).
    void readRetentionSetting();
    void startRetentionTimer();
    void applyRetention();

    // Commands (ControllerCommands.cpp).
    void addExclusion(const AppIdentity& app);
    void updateSuggestions();
    void saveExclusions();

    // Changes a property, notifying only when the value really differs.
    template <typename T>
    void set(T& field, T value, ControllerProperty property) {
        if (field == value) return;
        field = std::move(value);
        if (onChange) onChange(property);
    }
    // Wraps a callback so that it does nothing once the controller is gone.
    template <typename Callback>
    auto guarded(Callback callback) {
        return [alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)](auto&&... arguments) mutable {
            if (alive.lock()) callback(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    MainLoop& loop_;
    DesktopServices& desktop_;
    const RunMode mode_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Observable.
    // The list before the current one, kept until the next change so that the views let go of
    // it first and the storage worker frees it.
    RecordList retiredRecords_;
    RecordList records_;
    std::string status_ = "准备记录";
    bool isRecording_ = false;
    bool isPaused_ = false;
    bool accessibilityGranted_ = false;
    bool inputMonitoringGranted_ = false;
    bool clipboardAccessGranted_ = false;
    std::optional<std::string> lastError_;
    std::vector<std::string> unreadableFiles_;
    bool launchAtLogin_ = false;
    bool hasCompletedSetup_ = false;
    std::vector<AppIdentity> excludedApps_;
    std::optional<AppIdentity> currentApp_;
    std::string clipboardAccessDescription_ = "尚未检查";
    std::optional<Instant> pausedUntil_;
    int retentionDays_ = kKeepForever;
    std::vector<AppIdentity> suggestedExclusions_;
    std::vector<InstalledApplication> installedApplications_;

    // Private state.
    RecorderStorage storage_;
    CaptureService capture_;
    bool storeReady_ = false;
    bool loading_ = false;
    bool saving_ = false;
    std::vector<std::function<void()>> afterLoad_;
    std::vector<std::function<void()>> afterSaveLoop_;
    std::map<Uuid, RecordMutation> pending_;
    ScopedTimer saveTimer_;
    ScopedTimer permissionTimer_;
    ScopedTimer resumeTimer_;
    ScopedTimer retentionTimer_;
    bool hasStarted_ = false;
    bool handlingSaveError_ = false;
    bool shuttingDown_ = false;
    bool holdingSaves_ = false;  // mutations received go to pending without starting a save
};

}  // namespace brantle
