#include "Kelvora/App/RecorderAppDelegate.h"

namespace brantle {

void RecorderAppDelegate::attach(RecorderController& controller, std::function<void()> openRecords) {
    controller_ = &controller;
    openRecords_ = std::move(openRecords);
}

bool RecorderAppDelegate::handleReopen() {
    if (!openRecords_) return false;
    openRecords_();
    return true;
}

void RecorderAppDelegate::requestTermination(std::function<void(bool)> reply) {
    // Nothing can be unsaved before the records window started the controller.
    if (!controller_) {
        reply(true);
        return;
    }
    waiting_.push_back(std::move(reply));
    if (waiting_.size() > 1) return;
    controller_->shutdown([this](bool canQuit) {
        std::vector<std::function<void(bool)>> replies = std::move(waiting_);
        waiting_.clear();
        if (!canQuit && openRecords_) openRecords_();
        for (auto& answer : replies) answer(canQuit);
    });
}

}  // namespace brantle
