#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "Core/RecordList.h"
#include "Core/RecordStatistics.h"
#include "Kelvora/Views/Theme.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brantle {

class ApplicationIconProvider;
class BarChart;
class MainLoop;
class StatisticsApplicationRow;

// Totals of the journal: four metrics, the last seven days as bars and the applications by
// characters, over the last seven days or everything. Worked out afresh from the records on
// every refresh; the range switch is its only state.
class StatisticsView final : public QWidget {
    Q_OBJECT
public:
    using ShowApplication = std::function<void(const std::string& bundleID)>;
    // Characters of the record at a position of the list; counted directly when not given.
    using CharactersAt = std::function<size_t(size_t position)>;

    StatisticsView(ApplicationIconProvider& icons, MainLoop& loop, ShowApplication showApp, QWidget* parent = nullptr);

    void setRecords(RecordList records, CharactersAt charactersAt = {});
    void setWeekOnly(bool weekOnly);
    bool weekOnly() const { return weekOnly_; }
    // Works everything out again from the records and the clock.
    void refresh();
    void setColors(const ThemeColors& colors);

    const RecordStatistics& statistics() const { return statistics_; }
    QPushButton* weekButton() const { return week_; }
    QPushButton* allButton() const { return all_; }
    // The values of "记录字数", "记录条数", "使用应用", "有记录的天数", in that order.
    std::vector<QLabel*> metricValues() const { return metricValues_; }
    BarChart* chart() const { return chart_; }
    QLabel* pasteLabel() const { return paste_; }
    QLabel* emptyText() const { return empty_; }
    const std::vector<StatisticsApplicationRow*>& applicationRows() const { return rows_; }

private:
    ApplicationIconProvider& icons_;
    MainLoop& loop_;
    ShowApplication showApp_;
    RecordList records_;
    CharactersAt charactersAt_;
    bool weekOnly_ = true;
    RecordStatistics statistics_;
    ThemeColors colors_ = themeColors(Appearance::light);

    QPushButton* week_;
    QPushButton* all_;
    QWidget* metricsPanel_;
    std::vector<QLabel*> metricValues_;
    BarChart* chart_;
    QLabel* paste_;
    QLabel* empty_;
    QVBoxLayout* rowsColumn_;
    std::vector<StatisticsApplicationRow*> rows_;
};

}  // namespace brantle
