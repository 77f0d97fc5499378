// Permissions, the recording rule and the commands that change it.
#include "Platform/Controller/RecorderController.h"

namespace brantle {

namespace {

struct ClipboardState {
    bool granted;
    const char* description;
};

ClipboardState clipboardState(ClipboardAccessBehaviour behaviour) {
    switch (behaviour) {
        case ClipboardAccessBehaviour::unrestricted: return {true, "可用于核对粘贴内容"};
        case ClipboardAccessBehaviour::systemDecides: return {false, "由系统决定访问权限"};
        case ClipboardAccessBehaviour::askEachTime: return {false, "待允许，粘贴来源可能无法确认"};
        case ClipboardAccessBehaviour::alwaysAllow: return {true, "已允许，可核对粘贴内容"};
        case ClipboardAccessBehaviour::alwaysDeny: return {false, "未允许，粘贴来源可能无法确认"};
    }
    return {false, "尚未检查"};
}

}  // namespace

void RecorderController::refreshPermissions() {
    if (mode_.isDemo) return;
    const bool hadAccessibility = accessibilityGranted_;
    set(accessibilityGranted_, desktop_.isAccessibilityTrusted(), ControllerProperty::accessibilityGranted);
    set(inputMonitoringGranted_, desktop_.isInputMonitoringGranted(), ControllerProperty::inputMonitoringGranted);
    set(launchAtLogin_, desktop_.loginItemStatus() == LoginItemStatus::enabled, ControllerProperty::launchAtLogin);
    const ClipboardState clipboard = clipboardState(desktop_.clipboardAccessBehaviour());
    set(clipboardAccessGranted_, clipboard.granted, ControllerProperty::clipboardAccessGranted);
    set(clipboardAccessDescription_, std::string(clipboard.description), ControllerProperty::clipboardAccessDescription);
    if (accessibilityGranted_ != hadAccessibility) reconcileRecording();
}

bool RecorderController::recordingAllowed() const {
    return hasCompletedSetup_ && accessibilityGranted_ && !isPaused_ && storeReady_ && !handlingSaveError_;
}

void RecorderController::reconcileRecording() {
    if (!hasStarted_ || mode_.isDemo || mode_.invalidValidation || shuttingDown_) return;
    if (recordingAllowed()) {
        if (isRecording_) return;
        set(isRecording_, true, ControllerProperty::isRecording);
        set(status_, std::string("等待输入"), ControllerProperty::status);
        capture_.start();
        return;
    }
    // Not recording any more before capture stops, so the stop's own "已暂停" does not flash up
    // ahead of the status set below.
    set(isRecording_, false, ControllerProperty::isRecording);
    capture_.stop();
    flushPending();
    std::string text;
    if (!storeReady_) {
        text = loading_ ? "正在打开记录" : "无法打开记录";
    } else if (handlingSaveError_) {
        text = "保存失败，记录已暂停";
    } else if (isPaused_) {
        text = pausedStatus();
    } else if (!accessibilityGranted_) {
        text = "需要辅助功能权限";
    } else {
        text = "准备开始";
    }
    set(status_, text, ControllerProperty::status);
}

void RecorderController::stopCapture() {
    capture_.stop();
    set(isRecording_, false, ControllerProperty::isRecording);
}

void RecorderController::requestAccessibility() {
    desktop_.requestAccessibilityTrust();
    desktop_.openPrivacySettings(PrivacyPane::accessibility);
}

void RecorderController::requestInputMonitoring() {
    desktop_.requestInputMonitoring();
    desktop_.openPrivacySettings(PrivacyPane::inputMonitoring);
}

void RecorderController::requestClipboardAccess() {
    // Reading once is what makes a desktop that asks show its prompt.
    (void)desktop_.clipboardText();
    refreshPermissions();
}

void RecorderController::finishSetup(bool startRecording) {
    if (mode_.isDemo || mode_.invalidValidation) return;
    refreshPermissions();
    set(hasCompletedSetup_, true, ControllerProperty::hasCompletedSetup);
    // Recording starts at once only when accessibility is already granted.
    set(isPaused_, startRecording ? !accessibilityGranted_ : true, ControllerProperty::isPaused);
    set(pausedUntil_, std::optional<Instant>(), ControllerProperty::pausedUntil);
    resumeTimer_.cancel();
    if (!mode_.validationTarget) {
        desktop_.writeBool("setupCompleted", true);
        desktop_.writeBool("recordingPaused", isPaused_);
        if (!isPaused_) desktop_.writeBool("recordingConsentConfirmed", true);
    }
    reconcileRecording();
}

void RecorderController::setLaunchAtLogin(bool enabled) {
    if (mode_.isDemo || mode_.invalidValidation || mode_.validationTarget) return;
    const Expected<Done, std::string> outcome = enabled ? desktop_.registerLoginItem() : desktop_.unregisterLoginItem();
    if (!outcome) {
        set(lastError_, std::optional<std::string>("未能更新登录启动设置：" + outcome.error()), ControllerProperty::lastError);
        return;
    }
    const LoginItemStatus status = desktop_.loginItemStatus();
    set(launchAtLogin_, status == LoginItemStatus::enabled, ControllerProperty::launchAtLogin);
    if (enabled && status == LoginItemStatus::requiresApproval) desktop_.openLoginItemsSettings();
}

}  // namespace brantle
