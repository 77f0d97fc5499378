#include "Kelvora/App/RecorderMenu.h"

#include "Kelvora/Views/MenuText.h"

namespace brantle {

RecorderMenu::RecorderMenu(ControllerSignals& signals, std::function<void(MenuCommand)> perform, MenuPlace place,
                           QWidget* parent)
    : QMenu(parent), signals_(signals), perform_(std::move(perform)), place_(place) {
    connect(&signals_, &ControllerSignals::changed, this, &RecorderMenu::rebuild);
    rebuild();
}

void RecorderMenu::rebuild() {
    clear();
    for (const MenuItem& item : recorderMenuItems(signals_.controller())) {
        if (item.isSeparator) {
            addSeparator();
            continue;
        }
        if (place_ == MenuPlace::recordsWindow && item.command == MenuCommand::openRecords) continue;
        QAction* action = addAction(literalMnemonics(item.text));
        action->setEnabled(item.enabled);
        action->setData(static_cast<int>(item.command));
        if (!item.shortcut.isEmpty()) {
            const QKeySequence keys(item.shortcut, QKeySequence::PortableText);
            if (place_ == MenuPlace::recordsWindow) {
                // The window has these keys itself; a second action with them would make
                // them ambiguous. Shown only, in the menu's shortcut column.
                action->setText(action->text() + u'\t' + keys.toString(QKeySequence::NativeText));
            } else {
                action->setShortcut(keys);
            }
        }
        const MenuCommand command = item.command;
        if (command != MenuCommand::none) {
            connect(action, &QAction::triggered, this, [this, command] { perform_(command); });
        }
    }
}

QAction* RecorderMenu::actionFor(MenuCommand command) const {
    for (QAction* action : actions()) {
        if (!action->isSeparator() && action->data().toInt() == static_cast<int>(command) && command != MenuCommand::none) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace brantle
