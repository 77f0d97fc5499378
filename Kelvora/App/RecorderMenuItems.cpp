#include "Kelvora/App/RecorderMenuItems.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Kelvora/Views/PauseChoices.h"

namespace brantle {

namespace {

MenuItem separator() {
    MenuItem item;
    item.isSeparator = true;
    return item;
}

MenuItem entry(QString text, MenuCommand command, bool enabled = true, QString shortcut = {}) {
    return MenuItem{false, std::move(text), enabled, std::move(shortcut), command};
}

constexpr std::array<std::pair<MenuCommand, PauseLength>, 3> kPauseCommands{{
    {MenuCommand::pauseQuarterHour, PauseLength::quarterHour},
    {MenuCommand::pauseHour, PauseLength::hour},
    {MenuCommand::pauseUntilTomorrow, PauseLength::untilTomorrow},
}};

}  // namespace

std::vector<MenuItem> recorderMenuItems(const RecorderController& controller) {
    std::vector<MenuItem> items;
    items.push_back(entry(QString::fromStdString(controller.status()), MenuCommand::none, false));
    items.push_back(separator());
    items.push_back(entry(QStringLiteral("查看记录"), MenuCommand::openRecords, true, QStringLiteral("Ctrl+O")));
    const bool canPause = controller.hasCompletedSetup() && controller.accessibilityGranted();
    items.push_back(entry(controller.isPaused() ? QStringLiteral("继续记录") : QStringLiteral("暂停记录"),
                          MenuCommand::togglePause, canPause));
    for (size_t index = 0; index < kPauseChoices.size(); ++index) {
        items.push_back(entry(QString::fromUtf8(kPauseChoices[index].text), kPauseCommands[index].first, canPause));
    }
    if (const std::optional<AppIdentity>& app = controller.currentApp()) {
        const auto& excluded = controller.excludedApps();
        const bool alreadyExcluded = std::any_of(excluded.begin(), excluded.end(),
                                                 [&](const AppIdentity& other) { return other.bundleID == app->bundleID; });
        items.push_back(entry(QStringLiteral("不记录") + QString::fromStdString(app->name), MenuCommand::excludeCurrentApp,
                              !alreadyExcluded));
    }
    items.push_back(separator());
    if (!controller.isDemo()) items.push_back(entry(QStringLiteral("打开记录文件夹"), MenuCommand::openDataFolder));
    items.push_back(entry(QStringLiteral("设置…"), MenuCommand::openSettings, true, QStringLiteral("Ctrl+,")));
    items.push_back(separator());
    items.push_back(entry(QStringLiteral("退出Brantle"), MenuCommand::quit, true, QStringLiteral("Ctrl+Q")));
    return items;
}

std::optional<PauseLength> pauseLengthOf(MenuCommand command) {
    for (const auto& [pauseCommand, length] : kPauseCommands) {
        if (pauseCommand == command) return length;
    }
    return std::nullopt;
}

const char* trayIconSymbol(bool isRecording) { return isRecording ? "text.quote" : "pause.circle"; }

QString trayIconLabel(const std::string& status) {
    return QStringLiteral("Brantle：") + QString::fromStdString(status);
}

QColor trayIconColor(Appearance desktopAppearance, const QString& currentDesktop) {
    const bool darkPanel = desktopAppearance == Appearance::dark ||
                           currentDesktop.split(u':').contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
    return darkPanel ? QColor(255, 255, 255) : QColor(28, 33, 32);
}

}  // namespace brantle
