// Pausing, plain or for a while: a pause for a while keeps its end in the settings, so it ends
// on time across a restart, and it is checked against the wall clock on every permission poll,
// so a timer held back while the machine slept still ends it.
#include <algorithm>

#include "Platform/Controller/RecorderController.h"

namespace brantle {

namespace {

constexpr const char* kPausedUntilKey = "recordingPausedUntil";

}  // namespace

bool RecorderController::canTogglePause() const {
    return !mode_.isDemo && !mode_.invalidValidation && hasCompletedSetup_ && accessibilityGranted_;
}

void RecorderController::togglePause() {
    if (!canTogglePause()) return;
    setPaused(!isPaused_, std::nullopt);
    reconcileRecording();
}

void RecorderController::pauseFor(PauseLength length) {
    if (!canTogglePause()) return;
    const Instant now = loop_.now();
    setPaused(true, pauseEnd(length, now, loop_.currentTimeZoneID()));
    reconcileRecording();
}

void RecorderController::setPaused(bool paused, std::optional<Instant> until) {
    const bool hadEnd = pausedUntil_.has_value();
    set(isPaused_, paused, ControllerProperty::isPaused);
    set(pausedUntil_, paused ? until : std::nullopt, ControllerProperty::pausedUntil);
    if (!mode_.validationTarget) {
        desktop_.writeBool("recordingPaused", isPaused_);
        if (hadEnd || pausedUntil_) desktop_.writeData(kPausedUntilKey, pausedUntil_ ? iso8601UTC(*pausedUntil_) : "");
        if (!isPaused_) desktop_.writeBool("recordingConsentConfirmed", true);
    }
    scheduleResume();
}

void RecorderController::readStoredPauseEnd() {
    if (!isPaused_ || mode_.validationTarget || mode_.isDemo) return;
    if (const auto stored = desktop_.readData(kPausedUntilKey)) pausedUntil_ = parseStoredPauseEnd(*stored);
}

void RecorderController::scheduleResume() {
    resumeTimer_.cancel();
    if (!isPaused_ || !pausedUntil_ || !hasStarted_) return;
    // A timer may fire early or late; resumeIfDue looks at the clock and schedules again.
    const double delay = std::max(0.0, *pausedUntil_ - loop_.now());
    resumeTimer_ = ScopedTimer(loop_, loop_.scheduleOnce(delay, guarded([this] {
                                   resumeTimer_ = ScopedTimer();
                                   resumeIfDue();
                               })));
}

void RecorderController::resumeIfDue() {
    if (!isPaused_ || !pausedUntil_ || shuttingDown_) return;
    if (loop_.now() >= *pausedUntil_) {
        setPaused(false, std::nullopt);
    } else if (!resumeTimer_.isActive()) {
        scheduleResume();
    }
    // Also keeps "明天" in the status true after midnight.
    reconcileRecording();
}

std::string RecorderController::pausedStatus() const {
    if (!pausedUntil_) return "已暂停";
    return "已暂停 · " + resumeTimeText(*pausedUntil_, loop_.now(), loop_.currentTimeZoneID()) + " 恢复";
}

}  // namespace brantle
