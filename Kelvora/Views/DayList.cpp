#include "Kelvora/Views/DayList.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include "Kelvora/Views/Symbols.h"
#include "Kelvora/Views/Theme.h"

namespace brantle {

namespace {

constexpr int kRowHeight = 36;

class DayRowDelegate final : public QStyledItemDelegate {
public:
    DayRowDelegate(DayListModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        paintNavigationRow(*painter, option.rect, option.font, nullptr, model_.title(index.row()),
                           model_.day(index.row()).count, model_.isSelected(index.row()),
                           option.state.testFlag(QStyle::State_HasFocus));
    }

private:
    DayListModel& model_;
};

}  // namespace

void paintNavigationRow(QPainter& painter, const QRect& rect, const QFont& base, const char* symbol,
                        const QString& title, std::optional<size_t> count, bool selected, bool focused) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect row = rect.adjusted(8, 1, -8, -1);
    if (selected) {
        QColor background(Qt::white);
        background.setAlphaF(0.17f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(row, 8, 8);
    }
    // Where the keyboard is: a ring the selection's fill does not hide.
    if (focused) {
        QColor ring(Qt::white);
        ring.setAlphaF(0.7f);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
    int left = row.left() + 10;
    if (symbol) {
        painter.drawPixmap(QRect(left, row.center().y() - 8, 16, 16),
                           tintedSymbolPixmap(symbol, Qt::white, 16, painter.device()->devicePixelRatioF()));
        left += 26;
    }
    painter.setFont(sized(base, 14, selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(Qt::white);
    painter.drawText(QRect(left, row.top(), row.right() - left - 50, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
    if (count) {
        QFont countFont = base;
        countFont.setPointSizeF(textPoints(12));
        countFont.setStyleHint(QFont::Monospace);
        painter.setFont(countFont);
        painter.setPen(selected ? QColor(Qt::white) : sidebarText());
        painter.drawText(QRect(row.right() - 60, row.top(), 50, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                         QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qulonglong>(*count)));
    }
    painter.restore();
}

NavigationRow::NavigationRow(const char* symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
}

void NavigationRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
    update();
}

void NavigationRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintNavigationRow(painter, rect(), font(), symbol_, text(), std::nullopt, selected_, hasFocus());
}

void NavigationRow::keyPressEvent(QKeyEvent* event) {
    // A button takes Space; a row of a list is opened with Enter as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DayListModel::setDays(std::vector<DayEntry> days, std::function<QString(const std::string&)> title,
                           std::optional<std::string> selected) {
    beginResetModel();
    days_ = std::move(days);
    titles_.assign(days_.size(), std::nullopt);
    title_ = std::move(title);
    selected_ = std::move(selected);
    endResetModel();
}

void DayListModel::updateDays(std::vector<DayEntry> days, std::function<QString(const std::string&)> title) {
    title_ = std::move(title);
    for (size_t row = 0; row < days_.size(); ++row) {
        bool changed = days[row].count != days_[row].count;
        if (titles_[row]) {
            QString now = title_(days[row].key);
            changed |= now != *titles_[row];
            titles_[row] = std::move(now);
        }
        days_[row] = std::move(days[row]);
        if (changed) Q_EMIT dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
    }
}

QString DayListModel::title(int row) const {
    std::optional<QString>& made = titles_[static_cast<size_t>(row)];
    if (!made) made = title_(day(row).key);
    return *made;
}

int DayListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(days_.size());
}

QVariant DayListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole) return title(index.row()) + u' ' + QString::number(day(index.row()).count);
    if (role == Qt::AccessibleTextRole) {
        return title(index.row()) + QStringLiteral("，") + QString::number(day(index.row()).count) +
               QStringLiteral(" 条记录") + (isSelected(index.row()) ? QStringLiteral("，已选中") : QString());
    }
    return {};
}

std::optional<int> DayListModel::rowOf(const std::string& key) const {
    for (size_t row = 0; row < days_.size(); ++row) {
        if (days_[row].key == key) return static_cast<int>(row);
    }
    return std::nullopt;
}

DayList::DayList(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setItemDelegate(new DayRowDelegate(model_, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("按日期"));
    viewport()->setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT dayChosen(model_.day(index.row()).key);
    });
}

void DayList::show(std::vector<DayEntry> days, std::function<QString(const std::string&)> title,
                   std::optional<std::string> selected) {
    const bool selectionMoved = selected && selected != shownSelection_;
    shownSelection_ = selected;
    if (model_.sameDays(days, selected)) {
        model_.updateDays(std::move(days), std::move(title));
    } else {
        model_.setDays(std::move(days), std::move(title), selected);
    }
    // The keyboard starts from the shown day.
    if (selected) {
        if (const auto row = model_.rowOf(*selected); row && currentIndex().row() != *row) {
            setCurrentIndex(model_.index(*row));
        }
    }
    if (selectionMoved) {
        if (const auto row = model_.rowOf(*selected)) scrollTo(model_.index(*row));
    }
}

void DayList::keyPressEvent(QKeyEvent* event) {
    const bool open = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (open && currentIndex().isValid()) {
        Q_EMIT dayChosen(model_.day(currentIndex().row()).key);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace brantle
