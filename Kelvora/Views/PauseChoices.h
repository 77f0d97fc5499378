#pragma once

#include <QString>

#include <array>
#include <string>

#include "Platform/Controller/RecorderController.h"

class QAction;
class QMenu;

namespace brantle {

// A pause for a while as the tray menu, the records window and the settings offer it.
struct PauseChoice {
    PauseLength length;
    const char* text;
};

inline constexpr std::array<PauseChoice, 3> kPauseChoices{{
    {PauseLength::quarterHour, "暂停 15 分钟"},
    {PauseLength::hour, "暂停 1 小时"},
    {PauseLength::untilTomorrow, "暂停到明天"},
}};

// Adds the plain pause (or resuming) and the pauses for a while to a window's pause menu, and
// returns the first, whose text follows the controller: see plainPauseText.
QAction* addPauseActions(QMenu& menu, RecorderController& controller);
QString plainPauseText(const RecorderController& controller);

// What is recorded now, for the tray tooltip and the records window: the status, with the
// application being recorded named after "正在记录" ("正在记录 · 文本编辑器").
std::string recordingSummary(const RecorderController& controller);

}  // namespace brantle
