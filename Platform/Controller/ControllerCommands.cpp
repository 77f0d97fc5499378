// Exclusions, copying, exporting, deleting and showing the data folder.
#include <algorithm>

#include "Core/RecordExport.h"
#include "Platform/Controller/ExclusionList.h"
#include "Platform/Controller/RecorderController.h"
#include "Platform/Controller/SensitiveApplications.h"
#include "Platform/Store/DailyFiles.h"

namespace brantle {

namespace fs = std::filesystem;

namespace {

fs::path resolvedPath(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::absolute(path).lexically_normal() : canonical;
}

}  // namespace

void RecorderController::addExclusion(const AppIdentity& app) {
    excludeApps({app});
}

void RecorderController::excludeApps(const std::vector<AppIdentity>& added) {
    std::vector<AppIdentity> apps = excludedApps_;
    for (const AppIdentity& app : added) {
        const bool known = std::any_of(apps.begin(), apps.end(),
                                       [&](const AppIdentity& excluded) { return excluded.bundleID == app.bundleID; });
        if (!known) apps.push_back(app);
    }
    if (apps.size() == excludedApps_.size()) return;
    sortByName(apps);
    set(excludedApps_, std::move(apps), ControllerProperty::excludedApps);
    saveExclusions();
}

void RecorderController::refreshSuggestedExclusions() {
    if (mode_.isDemo || mode_.invalidValidation) return;
    installedApplications_ = desktop_.installedApplications();
    // This program never suggests itself.
    std::erase_if(installedApplications_,
                  [own = desktop_.ownBundleID()](const InstalledApplication& app) { return app.id == own; });
    updateSuggestions();
}

void RecorderController::updateSuggestions() {
    set(suggestedExclusions_, brantle::suggestedExclusions(installedApplications_, excludedApps_),
        ControllerProperty::suggestedExclusions);
}

void RecorderController::saveExclusions() {
    // Only a list that came from the settings goes back there.
    if (!mode_.isDemo && !mode_.validationArgumentsGiven) {
        desktop_.writeData("excludedApps", encodeExclusions(excludedApps_));
    }
    capture_.excludedBundleIDs = bundleIDsOf(excludedApps_);
    updateSuggestions();
    if (isRecording_) {
        // Leave an application excluded while its field is observed at once.
        stopCapture();
        reconcileRecording();
    }
}

void RecorderController::excludeCurrentApp() {
    if (!currentApp_ || currentApp_->bundleID == desktop_.ownBundleID()) return;
    addExclusion(*currentApp_);
}

void RecorderController::excludeApp(const fs::path& location) {
    const std::optional<ApplicationBundleInfo> bundle = desktop_.readApplicationBundle(location);
    if (!bundle || !bundle->bundleID) return;
    std::string name = location.stem().string();
    if (bundle->displayName) {
        name = *bundle->displayName;
    } else if (bundle->bundleName) {
        name = *bundle->bundleName;
    }
    addExclusion(AppIdentity{name, *bundle->bundleID});
}

void RecorderController::removeExclusion(const std::string& bundleID) {
    std::vector<AppIdentity> apps = excludedApps_;
    std::erase_if(apps, [&](const AppIdentity& app) { return app.bundleID == bundleID; });
    set(excludedApps_, std::move(apps), ControllerProperty::excludedApps);
    saveExclusions();
}

bool RecorderController::copyRecords(const std::vector<InputRecord>& records) {
    return desktop_.setClipboardText(RecordExport::sharingMarkdown(records));
}

bool RecorderController::exportRecords(const std::vector<InputRecord>& records, bool asJSONL) {
    const SavePanelRequest request{"导出记录", "保存",
                                   exportFileName(records, asJSONL, loop_.now(), loop_.currentTimeZoneID()),
                                   asJSONL ? "jsonl" : "md"};
    const std::optional<fs::path> chosen = desktop_.runSavePanel(request);
    if (!chosen) return false;

    const std::string dailyFolder = resolvedPath(mode_.directory / "Daily").string();
    if (resolvedPath(*chosen).string().rfind(dailyFolder + "/", 0) == 0) {
        set(lastError_, std::optional<std::string>("请把导出的副本保存到记录文件夹以外。"), ControllerProperty::lastError);
        return false;
    }
    const std::string text = asJSONL ? RecordExport::jsonl(records) : RecordExport::sharingMarkdown(records);
    if (auto written = replaceFileAtomically(*chosen, text); !written) {
        set(lastError_, std::optional<std::string>("导出未成功：" + written.error().message), ControllerProperty::lastError);
        return false;
    }
    return true;
}

void RecorderController::deleteRecords(const std::unordered_set<Uuid>& ids) {
    if (ids.empty()) return;
    if (mode_.isDemo) {
        RecordList::Items kept;
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (ids.count(it->id) == 0) kept.push_back(it.item());
        }
        set(records_, RecordList(std::move(kept)), ControllerProperty::records);
        return;
    }
    // Stopping closes the record being typed; its last mutations only reach pending, where the
    // deletions below replace them, so unsaved text of a deleted record is never written.
    holdingSaves_ = true;
    stopCapture();
    holdingSaves_ = false;
    for (const Uuid& id : ids) pending_.insert_or_assign(id, RecordMutation::remove(id));
    flushPending();
    reconcileRecording();
}

void RecorderController::openDataFolder() {
    if (mode_.isDemo || mode_.invalidValidation) return;
    desktop_.openFolder(mode_.directory / "Daily");
}

}  // namespace brantle
