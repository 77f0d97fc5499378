#pragma once

#include <QWidget>

#include "Kelvora/Views/ViewContext.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brantle {

class PermissionRow;

// The settings window's content: start at login, the data folder, permissions and the
// applications that are not recorded. Every control is off in demo mode.
class RecorderSettingsView final : public QWidget {
    Q_OBJECT
public:
    RecorderSettingsView(ViewContext context, QWidget* parent = nullptr);

    void refresh();
    void setColors(const ThemeColors& colors);

    QCheckBox* launchAtLoginSwitch() const { return launchAtLogin_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    PermissionRow* accessibilityRow() const { return accessibility_; }
    PermissionRow* inputMonitoringRow() const { return inputMonitoring_; }
    QLabel* clipboardDescription() const { return clipboardDescription_; }
    QPushButton* checkClipboardButton() const { return checkClipboard_; }
    QWidget* exclusionList() const { return exclusionList_; }
    QPushButton* addApplicationButton() const { return addApplication_; }
    // The "恢复记录…" buttons, in list order.
    std::vector<QPushButton*> restoreButtons() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildExclusions();

    ViewContext context_;
    QWidget* form_;
    QCheckBox* launchAtLogin_;
    QPushButton* openFolder_;
    PermissionRow* accessibility_;
    PermissionRow* inputMonitoring_;
    QLabel* clipboardDescription_;
    QPushButton* checkClipboard_;
    QWidget* exclusionList_;
    QVBoxLayout* exclusionRows_;
    QPushButton* addApplication_;
    std::vector<AppIdentity> shownExclusions_;
    bool exclusionsShown_ = false;
};

}  // namespace brantle
