#pragma once

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <optional>

#include "Kelvora/Views/RecordsBrowser.h"

namespace brantle {

// One row of the sidebar's navigation: optional symbol, title, optional count, selection.
void paintNavigationRow(QPainter& painter, const QRect& rect, const QFont& base, const char* symbol,
                        const QString& title, std::optional<size_t> count, bool selected, bool focused = false);

// "全部记录" and "输入统计".
class NavigationRow final : public QAbstractButton {
    Q_OBJECT
public:
    NavigationRow(const char* symbol, const QString& title, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {200, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const char* symbol_;
    bool selected_ = false;
};

// The days of the sidebar with their record counts, newest first. Titles are made only for
// rows on screen.
class DayListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setDays(std::vector<DayEntry> days, std::function<QString(const std::string&)> title,
                 std::optional<std::string> selected);
    // The same days and selection, whatever their counts.
    bool sameDays(const std::vector<DayEntry>& days, const std::optional<std::string>& selected) const {
        return selected == selected_ && days.size() == days_.size() &&
               std::equal(days.begin(), days.end(), days_.begin(),
                          [](const DayEntry& a, const DayEntry& b) { return a.key == b.key; });
    }
    // New counts and titles for the same days: only the rows whose count or title changed are
    // told to the views. Titles are compared only for rows already drawn.
    void updateDays(std::vector<DayEntry> days, std::function<QString(const std::string&)> title);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const DayEntry& day(int row) const { return days_[static_cast<size_t>(row)]; }
    std::optional<int> rowOf(const std::string& key) const;
    bool isSelected(int row) const { return selected_ && day(row).key == *selected_; }
    QString title(int row) const;

private:
    std::vector<DayEntry> days_;
    mutable std::vector<std::optional<QString>> titles_;  // made when first drawn
    std::function<QString(const std::string&)> title_;
    std::optional<std::string> selected_;
};

// The list of days; the arrow keys move through it and Enter or Space opens the focused day.
class DayList final : public QListView {
    Q_OBJECT
public:
    explicit DayList(QWidget* parent = nullptr);
    DayListModel& days() { return model_; }
    void show(std::vector<DayEntry> days, std::function<QString(const std::string&)> title,
              std::optional<std::string> selected);

Q_SIGNALS:
    void dayChosen(const std::string& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DayListModel model_;
    std::optional<std::string> shownSelection_;
};

}  // namespace brantle
