#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include <unordered_set>

#include "Kelvora/Views/RecordsBrowser.h"
#include "Kelvora/Views/ViewContext.h"

class QLabel;
class QMessageBox;

namespace brantle {

class AIImportView;
class EmptyState;
class ErrorBanner;
class SetupView;
class Sidebar;
class StatisticsView;
class TimelineHeader;
class TimelineView;
class UnreadableFilesBanner;

// The records window's content: the setup view until setup is done, then the sidebar and the
// timeline. Keeps only the user's navigation; everything else comes from the controller.
class RecordsView final : public QStackedWidget {
    Q_OBJECT
public:
    RecordsView(ViewContext context, QWidget* parent = nullptr);

    const BrowserState& state() const { return state_; }
    const TimelineContent& content() const { return content_; }
    // Whether the timeline waits for the search facts of a journal still being folded.
    bool isWaitingForSearch() const { return searchWait_.isActive(); }
    const std::unordered_set<Uuid>& pendingDeletion() const { return pendingDeletion_; }

    // The window's own operations.
    void navigateTo(std::optional<std::string> day);
    void showStatistics();
    void setQuery(const std::string& query);
    void chooseApplication(const std::string& appID);
    void refreshDay();
    void askToDelete(std::unordered_set<Uuid> ids);
    // Opens the export sheet on what the timeline shows.
    void openExport();
    void setColors(const ThemeColors& colors);

    SetupView* setupView() const { return setup_; }
    Sidebar* sidebar() const { return sidebar_; }
    TimelineHeader* header() const { return header_; }
    TimelineView* timeline() const { return timeline_; }
    EmptyState* emptyState() const { return emptyState_; }
    ErrorBanner* errorBanner() const { return errorBanner_; }
    UnreadableFilesBanner* unreadableBanner() const { return unreadableBanner_; }
    StatisticsView* statisticsView() const { return statistics_; }
    AIImportView* exportSheet() const;
    QMessageBox* deletionDialog() const { return deletionDialog_; }

Q_SIGNALS:
    void settingsRequested();

private:
    void controllerChanged(ControllerProperty property);
    void refresh();
    void scheduleMidnight();

    ViewContext context_;
    BrowserState state_;
    RecordsBrowser browser_;
    TimelineContent content_;
    std::unordered_set<Uuid> pendingDeletion_;
    ScopedTimer midnight_;
    // Looks whether the search facts are ready while a view waits for them.
    QTimer searchWait_;
    static constexpr int kSearchWaitIntervalMs = 50;
    struct ShownTimeline {
        const void* records = nullptr;
        size_t recordCount = 0;
        std::optional<std::string> day;
        std::string appID;
        std::string query;
        friend bool operator==(const ShownTimeline&, const ShownTimeline&) = default;
    };
    ShownTimeline shownTimeline_;

    SetupView* setup_;
    QWidget* browserPage_;
    Sidebar* sidebar_;
    ErrorBanner* errorBanner_;
    UnreadableFilesBanner* unreadableBanner_;
    QStackedWidget* body_;
    StatisticsView* statistics_;
    QPointer<AIImportView> exportSheet_;  // cleared when the sheet closes
    ThemeColors colors_ = themeColors(Appearance::light);
    TimelineHeader* header_;
    QStackedWidget* list_;
    TimelineView* timeline_;
    EmptyState* emptyState_;
    QMessageBox* deletionDialog_ = nullptr;
};

}  // namespace brantle
