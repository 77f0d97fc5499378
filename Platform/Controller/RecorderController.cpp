#include "Platform/Controller/RecorderController.h"

#include <utility>

#include <algorithm>
#include <set>

#include "Core/TimeZones.h"
#include "Platform/Controller/DemoRecords.h"
#include "Platform/Controller/ExclusionList.h"

namespace brantle {

namespace {

constexpr double kPermissionPollInterval = 2.0;

}  // namespace

RecorderController::RecorderController(std::vector<std::string> arguments,
                                       const std::filesystem::path& defaultDirectory, Environment environment)
    : loop_(environment.loop),
      desktop_(environment.desktop),
      mode_(parseRunMode(arguments, defaultDirectory)),
      storage_(mode_.directory, environment.loop),
      capture_(environment.capturePlatform, environment.loop, CaptureDiagnostics::fromArguments(arguments, environment.diagnosticsSink)) {
    const bool validationRun = mode_.validationTarget.has_value();
    if (validationRun) {
        hasCompletedSetup_ = true;
        isPaused_ = false;
    } else {
        hasCompletedSetup_ = desktop_.readBool("setupCompleted");
        isPaused_ = !desktop_.readBool("recordingConsentConfirmed") || desktop_.readBool("recordingPaused");
        readStoredPauseEnd();
    }
    if (!mode_.validationArgumentsGiven && !mode_.isDemo) {
        readRetentionSetting();
        if (const auto stored = desktop_.readData("excludedApps")) {
            if (auto apps = decodeExclusions(*stored)) excludedApps_ = std::move(*apps);
        }
    }
    if (mode_.isDemo) {
        isPaused_ = true;
        hasCompletedSetup_ = true;
        records_ = RecordList(demoRecords(loop_.now(), loop_.currentTimeZoneID()));
        status_ = "演示数据";
        return;
    }
    if (mode_.invalidValidation) {
        lastError_ = "验收需要指定目标应用和独立的记录目录。";
        status_ = "无法开始验收";
    }
}

RecorderController::~RecorderController() {
    // Nothing the capture service still reports may reach a controller being torn down.
    capture_.onMutations = nullptr;
    capture_.onStatus = nullptr;
}

void RecorderController::start() {
    if (hasStarted_) return;
    hasStarted_ = true;
    if (mode_.isDemo || mode_.invalidValidation) return;

    capture_.validationTargetBundleID = mode_.validationTarget;
    capture_.excludedBundleIDs = bundleIDsOf(excludedApps_);
    capture_.onMutations = guarded([this](const std::vector<RecordMutation>& mutations) { receive(mutations); });
    capture_.onStatus = guarded([this](const std::string& text, const std::optional<AppIdentity>& app) {
        if (handlingSaveError_ || !isRecording_) return;
        set(status_, text, ControllerProperty::status);
        if (app) set(currentApp_, app, ControllerProperty::currentApp);
    });
    loadStore();
    refreshPermissions();
    permissionTimer_ = ScopedTimer(
        loop_, loop_.scheduleRepeating(kPermissionPollInterval, guarded([this] {
            refreshPermissions();
            resumeIfDue();
        })));
    startRetentionTimer();
    refreshSuggestedExclusions();
    // A pause for a while that ended while the program was not running ends now.
    resumeIfDue();
    reconcileRecording();
}

void RecorderController::loadStore() {
    if (loading_) return;
    loading_ = true;
    // A load never overlaps a save loop: it waits for a running one to finish.
    afterSaveLoop(guarded([this] {
        storage_.load(guarded([this](Expected<RecorderStorage::Snapshot, std::string> result) {
            finishLoad(std::move(result));
        }));
    }));
}

void RecorderController::applySnapshot(const RecorderStorage::Snapshot& snapshot) {
    // The store hands unchanged records over as the same objects, which the comparison passes
    // over: a save does not compare years of text.
    if (!(records_ == snapshot.records)) {
        RecordList previous = std::exchange(records_, snapshot.records);
        if (onChange) onChange(ControllerProperty::records);
        // Views may take the new list a turn later; the one before the last is surely theirs no more.
        storage_.release(std::exchange(retiredRecords_, std::move(previous)));
    }
    set(unreadableFiles_, snapshot.unreadableFiles, ControllerProperty::unreadableFiles);
}

void RecorderController::finishLoad(Expected<RecorderStorage::Snapshot, std::string> result) {
    if (result) {
        applySnapshot(*result);
        storeReady_ = true;
        handlingSaveError_ = false;
        // Queued here, saved by the flush below once loading is over.
        applyRetention();
        set(lastError_, std::optional<std::string>(), ControllerProperty::lastError);
    } else {
        storeReady_ = false;
        handlingSaveError_ = true;
        set(lastError_, std::optional<std::string>("无法打开记录：" + result.error()), ControllerProperty::lastError);
    }
    loading_ = false;
    flushPending();
    reconcileRecording();
    // Whoever waited for this load (a quit in progress) goes on now.
    std::vector<std::function<void()>> waiting = std::move(afterLoad_);
    afterLoad_.clear();
    for (auto& next : waiting) next();
}

void RecorderController::afterLoad(std::function<void()> next) {
    if (loading_) {
        afterLoad_.push_back(std::move(next));
    } else {
        next();
    }
}

std::string RecorderController::exportFileName(const std::vector<InputRecord>& records, bool asJSONL, Instant now,
                                               const std::string& timeZoneID) {
    std::set<std::string> days;
    for (const InputRecord& record : records) days.insert(record.day);
    std::string dayPart;
    if (days.empty()) {
        dayPart = dayKey(now, timeZoneID);
    } else if (days.size() == 1) {
        dayPart = *days.begin();
    } else {
        dayPart = *days.begin() + "_" + *days.rbegin();
    }
    return "Brantle-" + dayPart + (asJSONL ? ".jsonl" : ".md");
}

}  // namespace brantle
