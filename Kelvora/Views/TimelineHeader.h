#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "Core/InputRecord.h"
#include "Kelvora/Views/Theme.h"

class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace brantle {

// What the timeline's header shows.
struct TimelineHeaderContent {
    QString title;
    std::optional<QString> weekday;
    QString countLine;
    std::vector<AppIdentity> applications;
    std::string appID;
    QString filterLabel;
    bool canExport = false;   // the controller has records at all
    size_t visibleCount = 0;
};

// Title, weekday and count line, the application filter, the export button and the
// more-actions menu above the timeline.
class TimelineHeader final : public QWidget {
    Q_OBJECT
public:
    explicit TimelineHeader(QWidget* parent = nullptr);

    void show(const TimelineHeaderContent& content);
    void setColors(const ThemeColors& colors);

    QLabel* title() const { return title_; }
    QLabel* weekday() const { return weekday_; }
    QLabel* countLine() const { return countLine_; }
    QToolButton* filterButton() const { return filter_; }
    QMenu* filterMenu() const { return filterMenu_; }
    QPushButton* exportButton() const { return export_; }
    QToolButton* moreButton() const { return more_; }
    QMenu* moreMenu() const { return moreMenu_; }

Q_SIGNALS:
    void filterChosen(const std::string& appID);
    void exportRequested();
    void copyVisibleRequested();
    void deleteVisibleRequested();

private:
    struct ShownFilter {
        std::vector<AppIdentity> applications;
        std::string appID;
    };
    void rebuildFilterMenu();

    QLabel* title_;
    QLabel* weekday_;
    QLabel* countLine_;
    QToolButton* filter_;
    QMenu* filterMenu_;
    QActionGroup* filterGroup_;
    std::optional<ShownFilter> shownFilter_;
    std::optional<size_t> shownVisibleCount_;
    QPushButton* export_;
    QToolButton* more_;
    QMenu* moreMenu_;
    ThemeColors colors_ = themeColors(Appearance::light);
};

}  // namespace brantle
