#include "Kelvora/Views/PauseChoices.h"

#include <QMenu>

#include "Platform/Capture/CaptureStatus.h"

namespace brantle {

QAction* addPauseActions(QMenu& menu, RecorderController& controller) {
    QAction* plain = menu.addAction(plainPauseText(controller));
    QObject::connect(plain, &QAction::triggered, &menu, [&controller] { controller.togglePause(); });
    for (const PauseChoice& choice : kPauseChoices) {
        QAction* action = menu.addAction(QString::fromUtf8(choice.text));
        const PauseLength length = choice.length;
        QObject::connect(action, &QAction::triggered, &menu, [&controller, length] { controller.pauseFor(length); });
    }
    return plain;
}

QString plainPauseText(const RecorderController& controller) {
    return controller.isPaused() ? QStringLiteral("继续记录") : QStringLiteral("暂停记录");
}

std::string recordingSummary(const RecorderController& controller) {
    const std::string& status = controller.status();
    const std::string recording = CaptureStatus::kRecording;
    const std::optional<AppIdentity>& app = controller.currentApp();
    if (!controller.isRecording() || !app || app->name.empty() || !status.starts_with(recording)) return status;
    // "正在记录 · 粘贴标记受限" keeps its note after the application's name.
    return recording + " · " + app->name + status.substr(recording.size());
}

}  // namespace brantle
