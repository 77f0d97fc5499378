#include "Kelvora/Views/TimelineView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace brantle {

namespace {

constexpr int kCopiedFeedbackMs = 1600;
// Scrolling by pixels measures every row; beyond this many rows (years of records at once) the
// list scrolls a row at a time so a search keystroke stays quick.
constexpr int kPixelScrollRows = 4000;
constexpr int kPixelsPerScrollStep = 20;

}  // namespace

TimelineView::TimelineView(ApplicationIconProvider& icons, Actions actions, QWidget* parent)
    : QTreeView(parent), actions_(std::move(actions)) {
    RecordRow::Context context;
    context.recordAt = [this](int row) { return model_.recordAt(row); };
    context.headerAt = [this](int row) { return model_.headerAt(row); };
    context.headerTitle = actions_.dayTitle;
    context.currentTimeZoneID = actions_.currentTimeZoneID;
    context.isCopied = [this](const Uuid& id) { return isCopied(id); };
    rows_ = new RecordRow(icons, std::move(context), this);

    model_.setHeaderTitle(actions_.dayTitle);
    setModel(&model_);
    setItemDelegate(rows_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys move between records; Enter or Space copies one, the menu key or
    // Shift+F10 opens its menu, Delete asks to delete it.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    chooseScrollMode();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("记录"));
    viewport()->setAutoFillBackground(false);

    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { rows_->clearLayouts(); });
    connect(rows_, &RecordRow::copyClicked, this, &TimelineView::copyRow);
    connect(rows_, &RecordRow::menuClicked, this, [this](int row, QPoint position) {
        if (QMenu* menu = recordMenu(row)) menu->popup(position);
    });
    connect(rows_, &RecordRow::headerClicked, this, [this](const std::string& day) { actions_.openDay(day); });
}

void TimelineView::setContent(const RecordList& records, const TimelineContent& content, bool withDayHeaders) {
    std::optional<Uuid> anchor;
    int anchorTop = 0;
    if (verticalScrollBar()->value() > 0) {
        for (int row = indexAt(QPoint(0, 0)).row(); row >= 0 && row < model_.rowCount(); ++row) {
            if (const InputRecord* record = model_.recordAt(row)) {
                anchor = record->id;
                anchorTop = visualRect(model_.index(row)).top();
                break;
            }
        }
    }
    model_.setContent(records, content, withDayHeaders);
    chooseScrollMode();
    if (!anchor) return;
    const int row = model_.rowOf(*anchor);
    if (row < 0) return;
    scrollTo(model_.index(row), QAbstractItemView::PositionAtTop);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - anchorTop);
    }
}

void TimelineView::chooseScrollMode() {
    const ScrollMode mode = model_.rowCount() <= kPixelScrollRows ? QAbstractItemView::ScrollPerPixel
                                                                  : QAbstractItemView::ScrollPerItem;
    if (mode == verticalScrollMode()) return;
    setVerticalScrollMode(mode);
    // The view would otherwise step by the height of a row, which may be many screens.
    if (mode == QAbstractItemView::ScrollPerPixel) verticalScrollBar()->setSingleStep(kPixelsPerScrollStep);
}

void TimelineView::setColors(const ThemeColors& colors) {
    rows_->setColors(colors);
    viewport()->update();
}

void TimelineView::copyRow(int row) {
    const InputRecord* record = model_.recordAt(row);
    if (!record || !actions_.copyText(*record)) return;
    const Uuid id = record->id;
    copied_.insert(id);
    viewport()->update();
    QTimer::singleShot(kCopiedFeedbackMs, this, [this, id] {
        copied_.erase(id);
        viewport()->update();
    });
}

QMenu* TimelineView::recordMenu(int row) {
    const InputRecord* record = model_.recordAt(row);
    if (!record) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("记录操作"));
    const InputRecord copy = *record;
    menu->addAction(QStringLiteral("删除这条记录…"), this, [this, copy] { actions_.deleteRecord(copy); });
    return menu;
}

void TimelineView::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().row();
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (row >= 0 && (activate || menuKey || event->key() == Qt::Key_Delete)) {
        if (const auto day = model_.headerAt(row)) {
            if (activate) actions_.openDay(*day);
        } else if (const InputRecord* record = model_.recordAt(row)) {
            if (activate) {
                copyRow(row);
            } else if (menuKey) {
                if (QMenu* menu = recordMenu(row)) menu->popup(viewport()->mapToGlobal(visualRect(currentIndex()).topRight()));
            } else {
                actions_.deleteRecord(*record);
            }
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    // Row heights depend on the width: measure again.
    rows_->clearLayouts();
    QTreeView::resizeEvent(event);
    scheduleDelayedItemsLayout();
}

}  // namespace brantle
