#pragma once

#include <QWidget>

#include <set>
#include <string>

#include "Kelvora/Views/ViewContext.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;
class QPushButton;

namespace brantle {

class ApplicationAccessibilityRow;
class PermissionRow;

// "开始记录" may be pressed only with accessibility and without a pending error.
bool canStartRecording(bool accessibilityGranted, bool hasError);
// The excluded applications joined by "、", or the suggestion to exclude some.
QString exclusionSummary(const std::vector<AppIdentity>& apps);

// The first-run screen: what is recorded, the permissions, the exclusions, and the choice
// between "先看看" and "开始记录".
class SetupView final : public QWidget {
    Q_OBJECT
public:
    SetupView(ViewContext context, QWidget* parent = nullptr);

    void refresh();
    void setColors(const ThemeColors& colors);

    PermissionRow* accessibilityRow() const { return accessibility_; }
    PermissionRow* inputMonitoringRow() const { return inputMonitoring_; }
    PermissionRow* clipboardRow() const { return clipboard_; }
    QLabel* exclusionText() const { return exclusions_; }
    // Absent when the view was made without the switch.
    ApplicationAccessibilityRow* applicationAccessibilityRow() const { return applicationAccessibility_; }
    QPushButton* addExclusionButton() const { return addExclusion_; }
    // One box per suggested exclusion, ticked unless the user unticked it; the ticked ones are
    // excluded when setup finishes.
    std::vector<QCheckBox*> suggestionBoxes() const;
    QLabel* errorText() const { return error_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* lookFirstButton() const { return lookFirst_; }
    QPushButton* startButton() const { return start_; }

private:
    void rebuildSuggestions();
    void finish(bool startRecording);

    ViewContext context_;
    QWidget* leftColumn_;
    QWidget* card_;
    PermissionRow* accessibility_;
    PermissionRow* inputMonitoring_;
    PermissionRow* clipboard_;
    QLabel* exclusions_;
    QPushButton* addExclusion_;
    QWidget* suggestions_;
    ApplicationAccessibilityRow* applicationAccessibility_ = nullptr;
    QVBoxLayout* suggestionRows_;
    std::vector<AppIdentity> shownSuggestions_;
    std::set<std::string> unticked_;
    QWidget* errorRow_;
    QLabel* error_;
    QPushButton* retry_;
    QPushButton* lookFirst_;
    QPushButton* start_;
};

}  // namespace brantle
