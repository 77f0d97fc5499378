#include "Kelvora/Views/TimelineView.h"

#include <QHeaderView>
#include <QMenu>
#include <QTimer>

namespace brantle {

namespace {

constexpr int kCopiedFeedbackMs = 1600;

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

    setModel(&model_);
    setItemDelegate(rows_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Per-item scrolling keeps the view from measuring rows that are not on screen.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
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

void TimelineView::resizeEvent(QResizeEvent* event) {
    // Row heights depend on the width: measure again.
    rows_->clearLayouts();
    QTreeView::resizeEvent(event);
    scheduleDelayedItemsLayout();
}

}  // namespace brantle
