// Keeping the journal for some days: the days older than the limit go through the same
// deletion as records the user deletes, so they are removed as durably, and a day that cannot
// be read is never among them.
#include <charconv>

#include "Platform/Controller/RecorderController.h"

namespace brantle {

namespace {

constexpr const char* kRetentionKey = "retentionDays";
constexpr double kRetentionInterval = 24 * 60 * 60;

bool isRetentionChoice(int days) {
    return days > 0 || days == kKeepForever;
}

}  // namespace

void RecorderController::readRetentionSetting() {
    const std::optional<std::string> stored = desktop_.readData(kRetentionKey);
    if (!stored) return;
    int days = 0;
    const auto [end, error] = std::from_chars(stored->data(), stored->data() + stored->size(), days);
    // Anything but a whole number of days keeps everything: nothing is deleted on a guess.
    if (error == std::errc() && end == stored->data() + stored->size() && isRetentionChoice(days)) {
        retentionDays_ = days;
    }
}

void RecorderController::startRetentionTimer() {
    retentionTimer_ = ScopedTimer(loop_, loop_.scheduleRepeating(kRetentionInterval, guarded([this] { applyRetention(); })));
}

void RecorderController::setRetentionDays(int keepDays) {
    if (mode_.isDemo || mode_.validationArgumentsGiven || !isRetentionChoice(keepDays)) return;
    set(retentionDays_, keepDays, ControllerProperty::retentionDays);
    desktop_.writeData(kRetentionKey, std::to_string(keepDays));
    applyRetention();
}

void RecorderController::applyRetention() {
    if (mode_.isDemo || mode_.validationArgumentsGiven || !storeReady_ || retentionDays_ == kKeepForever) return;
    const RetentionPlan plan = retentionPlan(retentionDays_);
    if (plan.empty()) return;
    for (const Uuid& id : plan.ids) pending_.insert_or_assign(id, RecordMutation::remove(id));
    flushPending();
}

}  // namespace brantle
