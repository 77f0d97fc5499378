#include "Kelvora/Views/TimelineView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "Kelvora/Views/Symbols.h"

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
    context.itemAt = [this](int row) { return model_.itemAt(row); };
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
    chooseScrollMode(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("记录"));
    viewport()->setAutoFillBackground(false);

    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { rows_->rowsReplaced(); });
    connect(rows_, &RecordRow::copyClicked, this, &TimelineView::copyRow);
    connect(rows_, &RecordRow::menuClicked, this, [this](int row, QPoint position) {
        if (QMenu* menu = recordMenu(row)) menu->popup(position);
    });
    connect(rows_, &RecordRow::headerClicked, this, [this](const std::string& day) { actions_.openDay(day); });

    // The buttons belong to the window, not the list: a list shows its rows to the
    // accessibility tree but not widgets inside it, so a screen reader would never find them.
    const auto rowButton = [this](const QString& name) {
        auto* button = new QToolButton(window());
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(name);
        button->setAccessibleName(name);
        button->setFocusPolicy(Qt::TabFocus);
        button->hide();
        return button;
    };
    copyButton_ = rowButton(QStringLiteral("复制正文"));
    moreButton_ = rowButton(QStringLiteral("更多操作"));
    connect(copyButton_, &QToolButton::clicked, this, [this] { copyRow(currentIndex().row()); });
    connect(moreButton_, &QToolButton::clicked, this, [this] {
        if (QMenu* menu = recordMenu(currentIndex().row())) {
            menu->popup(moreButton_->mapToGlobal(QPoint(0, moreButton_->height())));
        }
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { placeRowButtons(); });
    // The record's text field ends with Escape or when focus leaves it.
    connect(rows_, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint) {
        const bool hadFocus = textIndex_.isValid() && indexWidget(textIndex_) && indexWidget(textIndex_)->hasFocus();
        closeText();
        if (hadFocus) setFocus(Qt::OtherFocusReason);
    });
}

void TimelineView::openText(const QModelIndex& index) {
    if (!index.isValid() || !model_.recordAt(index.row())) return;
    closeText();
    textIndex_ = QPersistentModelIndex(index);
    // The rows are not editable: the field is opened as a persistent editor, which they allow.
    openPersistentEditor(index);
    if (QWidget* text = indexWidget(index)) text->setFocus(Qt::OtherFocusReason);
}

void TimelineView::closeText() {
    if (!textIndex_.isValid()) return;
    const QModelIndex index = textIndex_;
    textIndex_ = QPersistentModelIndex();
    closePersistentEditor(index);
}

void TimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const std::optional<RecordRow::Buttons> buttons = rows_->buttonsOf(option, index);
    if (!buttons || buttons->copy.contains(event->position().toPoint()) || buttons->menu.contains(event->position().toPoint())) {
        return;
    }
    openText(index);
}

void TimelineView::placeRowButtons() {
    if (!copyButton_) return;
    const QModelIndex current = currentIndex();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(current);
    const std::optional<RecordRow::Buttons> buttons =
        current.isValid() ? rows_->buttonsOf(option, current) : std::nullopt;
    const bool onScreen = buttons && isVisible() && viewport()->rect().contains(buttons->copy) &&
                          viewport()->rect().contains(buttons->menu);
    if (!onScreen) {
        // Focus must not vanish with a button that scrolled away.
        if (copyButton_->hasFocus() || moreButton_->hasFocus()) setFocus(Qt::OtherFocusReason);
        copyButton_->hide();
        moreButton_->hide();
        return;
    }
    const InputRecord* record = model_.recordAt(current.row());
    const bool copied = record && isCopied(record->id);
    QColor secondary = palette().color(QPalette::Text);
    secondary.setAlphaF(0.55f);
    copyButton_->setIcon(tintedSymbol(copied ? "checkmark" : "doc.on.doc", copied ? buttonColor_ : secondary));
    moreButton_->setIcon(tintedSymbol("ellipsis", secondary));
    QWidget* host = copyButton_->parentWidget();
    copyButton_->setGeometry(QRect(viewport()->mapTo(host, buttons->copy.topLeft()), buttons->copy.size()));
    moreButton_->setGeometry(QRect(viewport()->mapTo(host, buttons->menu.topLeft()), buttons->menu.size()));
    copyButton_->raise();
    moreButton_->raise();
    copyButton_->show();
    moreButton_->show();
}

void TimelineView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    placeRowButtons();
}

void TimelineView::hideEvent(QHideEvent* event) {
    QTreeView::hideEvent(event);
    placeRowButtons();
}

void TimelineView::moveEvent(QMoveEvent* event) {
    QTreeView::moveEvent(event);
    placeRowButtons();
}

void TimelineView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    placeRowButtons();
}

void TimelineView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    placeRowButtons();
}

void TimelineView::updateGeometries() {
    QTreeView::updateGeometries();
    placeRowButtons();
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
    // Switching the mode lays out the rows the view holds at that moment, and in pixel mode that
    // means measuring every one of them: to a row at a time before many rows come in, to pixels
    // only once the few have (from years of records to a few found, say).
    const size_t rowCount = content.recordCount + (withDayHeaders ? content.groups.size() : 0);
    if (!scrollsByPixels(rowCount)) chooseScrollMode(rowCount);
    rows_->forget(model_.setContent(records, content, withDayHeaders));
    if (scrollsByPixels(rowCount)) chooseScrollMode(rowCount);
    placeRowButtons();
    if (!anchor) return;
    const int row = model_.rowOf(*anchor);
    if (row < 0) return;
    scrollTo(model_.index(row), QAbstractItemView::PositionAtTop);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - anchorTop);
    }
}

bool TimelineView::scrollsByPixels(size_t rowCount) {
    return rowCount <= static_cast<size_t>(kPixelScrollRows);
}

void TimelineView::chooseScrollMode(size_t rowCount) {
    const ScrollMode mode = scrollsByPixels(rowCount) ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem;
    if (mode == verticalScrollMode()) return;
    setVerticalScrollMode(mode);
    // The view would otherwise step by the height of a row, which may be many screens.
    if (mode == QAbstractItemView::ScrollPerPixel) verticalScrollBar()->setSingleStep(kPixelsPerScrollStep);
}

void TimelineView::setColors(const ThemeColors& colors) {
    rows_->setColors(colors);
    buttonColor_ = colors.journalTint;
    placeRowButtons();
    viewport()->update();
}

void TimelineView::copyRow(int row) {
    const InputRecord* record = model_.recordAt(row);
    if (!record || !actions_.copyText(*record)) return;
    const Uuid id = record->id;
    copied_.insert(id);
    placeRowButtons();
    viewport()->update();
    QTimer::singleShot(kCopiedFeedbackMs, this, [this, id] {
        copied_.erase(id);
        placeRowButtons();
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
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        openText(currentIndex());
        event->accept();
        return;
    }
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
