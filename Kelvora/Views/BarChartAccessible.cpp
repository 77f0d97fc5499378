#include "Kelvora/Views/BarChartAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "Kelvora/Views/BarChart.h"

namespace brantle {

namespace {

// One bar. It has no object of its own, so the chart's interface owns it.
class BarAccessible final : public QAccessibleInterface {
public:
    BarAccessible(BarChart* chart, int index) : chart_(chart), index_(index) {}

    bool isValid() const override {
        return chart_ && index_ < static_cast<int>(chart_->bars().size());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(chart_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        const ChartBar& bar = chart_->bars()[static_cast<size_t>(index_)];
        if (kind == QAccessible::Name) return bar.spokenLabel.isEmpty() ? bar.label : bar.spokenLabel;
        if (kind == QAccessible::Value) return barAccessibleValue(bar);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = chart_->barRect(static_cast<size_t>(index_)).toAlignedRect();
        return QRect(chart_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !chart_ || !chart_->isVisible();
        return state;
    }

private:
    QPointer<BarChart> chart_;
    int index_;
};

class BarChartAccessible final : public QAccessibleWidget {
public:
    explicit BarChartAccessible(BarChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    ~BarChartAccessible() override {
        for (QAccessible::Id id : bars_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(chart()->bars().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (static_cast<int>(bars_.size()) <= index) {
            bars_.push_back(QAccessible::registerAccessibleInterface(
                new BarAccessible(chart(), static_cast<int>(bars_.size()))));
        }
        return QAccessible::accessibleInterface(bars_[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Bars made for a longer chart than the current one are no children any more.
        const size_t count = std::min(bars_.size(), static_cast<size_t>(childCount()));
        for (size_t index = 0; index < count; ++index) {
            if (QAccessible::accessibleInterface(bars_[index]) == child) return static_cast<int>(index);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface* bar = child(index);
            if (bar->rect().contains(x, y)) return bar;
        }
        return nullptr;
    }

private:
    BarChart* chart() const { return static_cast<BarChart*>(widget()); }

    mutable std::vector<QAccessible::Id> bars_;  // made when first asked for
};

QAccessibleInterface* barChartFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(BarChart::staticMetaObject.className()) && object && object->isWidgetType()) {
        return new BarChartAccessible(static_cast<BarChart*>(object));
    }
    return nullptr;
}

}  // namespace

void installBarChartAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(barChartFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace brantle
