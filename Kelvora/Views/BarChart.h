#pragma once

#include <QWidget>

#include <vector>

#include "Kelvora/Views/Theme.h"

namespace brantle {

// One bar of the seven-day chart.
struct ChartBar {
    QString label;         // under the bar ("5月1日")
    QString spokenLabel;   // the same date in the user's locale, for screen readers
    size_t value = 0;
    bool highlighted = false;  // today's bar
};

// Where a bar of `value` reaches in a plot `plotHeight` high with the range 0…upperBound.
double barHeight(size_t value, size_t upperBound, double plotHeight);
// A bar's value for screen readers: the count, ungrouped, and " 字".
QString barAccessibleValue(const ChartBar& bar);

// The seven-day chart: a bar per day, the value above it and the date below; no y-axis. Screen
// readers see each bar as a child of the chart, named by its date.
class BarChart final : public QWidget {
    Q_OBJECT
public:
    explicit BarChart(QWidget* parent = nullptr);

    void setBars(std::vector<ChartBar> bars, size_t upperBound);
    void setColors(const ThemeColors& colors);

    const std::vector<ChartBar>& bars() const { return bars_; }
    size_t upperBound() const { return upperBound_; }
    // The rectangle a bar is drawn in, for tests and clicks alike.
    QRectF barRect(size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF plot() const;

    std::vector<ChartBar> bars_;
    size_t upperBound_ = 10;
    ThemeColors colors_ = themeColors(Appearance::light);
};

}  // namespace brantle
