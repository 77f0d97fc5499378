#pragma once

#include <QWidget>

#include "Platform/Linux/ApplicationAccessibilitySwitch.h"

class QCheckBox;
class QLabel;

namespace brantle {

// What the row says after the switch was turned on: which running applications to restart,
// and that Firefox and Qt follow at the next login.
QString applicationAccessibilityOutcome(const linux_capture::ApplicationAccessibilityChange& change);

// "让浏览器和其他应用可被记录": one switch that writes the launcher entries and session variables,
// and takes them away again, with a line on what still needs a restart. It reads the switch's
// state when it appears, not at every change of the controller.
class ApplicationAccessibilityRow final : public QWidget {
    Q_OBJECT
public:
    ApplicationAccessibilityRow(linux_capture::ApplicationAccessibilitySwitch& accessibility, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }
    QLabel* outcome() const { return outcome_; }
    // Shows the switch's state and, while on, the applications still to restart.
    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void turn(bool on);
    void say(const QString& text);

    linux_capture::ApplicationAccessibilitySwitch& accessibility_;
    QCheckBox* toggle_;
    QLabel* outcome_;
};

}  // namespace brantle
