#pragma once

#include <QWidget>

#include "Kelvora/Views/ViewContext.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMessageBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brantle {

class ApplicationAccessibilityRow;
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
    QLabel* recordingStatus() const { return recordingStatus_; }
    // Pauses or resumes, and offers the pauses for a while, from its menu.
    QPushButton* pauseButton() const { return pauseButton_; }
    // "永久保留" and the numbers of days; a choice that deletes days asks first.
    QComboBox* retentionBox() const { return retention_; }
    QMessageBox* retentionDialog() const { return retentionDialog_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    PermissionRow* accessibilityRow() const { return accessibility_; }
    PermissionRow* inputMonitoringRow() const { return inputMonitoring_; }
    QLabel* clipboardDescription() const { return clipboardDescription_; }
    QPushButton* checkClipboardButton() const { return checkClipboard_; }
    // Absent when the view was made without the switch.
    ApplicationAccessibilityRow* applicationAccessibilityRow() const { return applicationAccessibility_; }
    QWidget* exclusionList() const { return exclusionList_; }
    QPushButton* addApplicationButton() const { return addApplication_; }
    // The suggested exclusions' "不记录" buttons, in list order.
    std::vector<QPushButton*> suggestionButtons() const;
    QWidget* suggestionList() const { return suggestionList_; }
    // The "恢复记录…" buttons, in list order.
    std::vector<QPushButton*> restoreButtons() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildExclusions();
    void rebuildSuggestions();
    void chooseRetention(int keepDays);

    ViewContext context_;
    QWidget* form_;
    QCheckBox* launchAtLogin_;
    QLabel* recordingStatus_;
    QPushButton* pauseButton_;
    QAction* plainPause_;
    QComboBox* retention_;
    QMessageBox* retentionDialog_ = nullptr;
    QPushButton* openFolder_;
    PermissionRow* accessibility_;
    PermissionRow* inputMonitoring_;
    QLabel* clipboardDescription_;
    QPushButton* checkClipboard_;
    ApplicationAccessibilityRow* applicationAccessibility_ = nullptr;
    QWidget* exclusionList_;
    QVBoxLayout* exclusionRows_;
    QPushButton* addApplication_;
    QWidget* suggestionList_;
    QVBoxLayout* suggestionRows_;
    std::vector<AppIdentity> shownSuggestions_;
    bool suggestionsShown_ = false;
    std::vector<AppIdentity> shownExclusions_;
    bool exclusionsShown_ = false;
};

}  // namespace brantle
