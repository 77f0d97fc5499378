#include "Kelvora/Views/BarChart.h"

#include <QAccessible>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "Kelvora/Views/BarChartAccessible.h"

namespace brantle {

namespace {

constexpr double kBarShare = 0.48;  // of a day's slot
constexpr double kCornerRadius = 4;
constexpr int kValueHeight = 18;    // room for the value above the tallest bar
constexpr int kLabelHeight = 22;    // room for the dates below

}  // namespace

double barHeight(size_t value, size_t upperBound, double plotHeight) {
    if (upperBound == 0) return 0;
    return plotHeight * static_cast<double>(std::min(value, upperBound)) / static_cast<double>(upperBound);
}

QString barAccessibleValue(const ChartBar& bar) { return QString::number(bar.value) + QStringLiteral(" 字"); }

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
    installBarChartAccessibility();
    setFixedHeight(140 + 10);
    setAccessibleName(QStringLiteral("近 7 天字数"));
}

void BarChart::setBars(std::vector<ChartBar> bars, size_t upperBound) {
    bars_ = std::move(bars);
    upperBound_ = upperBound;
    update();
    // Screen readers that keep the bars read them again.
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

void BarChart::setColors(const ThemeColors& colors) {
    colors_ = colors;
    update();
}

QRectF BarChart::plot() const {
    return QRectF(0, 10 + kValueHeight, width(), height() - 10 - kValueHeight - kLabelHeight);
}

QRectF BarChart::barRect(size_t index) const {
    const QRectF area = plot();
    const double slot = area.width() / static_cast<double>(std::max<size_t>(bars_.size(), 1));
    const double width = slot * kBarShare;
    const double height = index < bars_.size() ? barHeight(bars_[index].value, upperBound_, area.height()) : 0;
    return QRectF(area.left() + slot * static_cast<double>(index) + (slot - width) / 2, area.bottom() - height, width,
                  height);
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QLocale locale(QLocale::Chinese, QLocale::China);
    const QRectF area = plot();
    const double slot = area.width() / static_cast<double>(std::max<size_t>(bars_.size(), 1));
    QColor baseline = palette().color(QPalette::WindowText);
    baseline.setAlphaF(0.12f);
    painter.fillRect(QRectF(area.left(), area.bottom(), area.width(), 1), baseline);

    QFont valueFont = font();
    valueFont.setPointSizeF(textPoints(12));
    valueFont.setWeight(QFont::Medium);
    QFont labelFont = font();
    labelFont.setPointSizeF(textPoints(11));
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (size_t index = 0; index < bars_.size(); ++index) {
        const ChartBar& bar = bars_[index];
        const QRectF rect = barRect(index);
        const QRectF column(area.left() + slot * static_cast<double>(index), 0, slot, height());
        if (rect.height() > 0) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            // Rounded at the top only, square where it stands on the baseline.
            const double radius = std::min(kCornerRadius, rect.height());
            path.addRoundedRect(rect, radius, radius);
            path.addRect(rect.adjusted(0, radius, 0, 0));
            painter.fillPath(path.simplified(), bar.highlighted ? colors_.journalAccent : colors_.journalTint);
        }
        painter.setFont(valueFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(column.left(), rect.top() - kValueHeight, slot, kValueHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, locale.toString(static_cast<qulonglong>(bar.value)));
        painter.setFont(labelFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(column.left(), area.bottom() + 4, slot, kLabelHeight - 4), Qt::AlignHCenter | Qt::AlignTop,
                         bar.label);
    }
}

}  // namespace brantle
