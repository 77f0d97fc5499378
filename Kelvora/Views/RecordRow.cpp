#include "Kelvora/Views/RecordRow.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QToolTip>

#include <limits>

#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

namespace {

constexpr int kMaxWidth = 1040;
constexpr int kSideMargin = 28;
constexpr int kTimeWidth = 46;
constexpr int kMarkerWidth = 24;
constexpr int kHeaderRowHeight = 40;
constexpr int kButtonSize = 24;
constexpr int kLineSpacing = 6;
constexpr size_t kLayoutCacheLimit = 400;

QFont monospaced(const QFont& base, int pixels) {
    QFont font = sized(base, pixels, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    return font;
}

QString originLabel(TextOrigin origin) {
    switch (origin) {
        case TextOrigin::paste: return QStringLiteral("粘贴");
        case TextOrigin::unconfirmed: return QStringLiteral("来源未确认");
        case TextOrigin::input: break;
    }
    return {};
}

// Lays out a run's text to `width`, wrapping anywhere a line must break; returns its height.
qreal layoutText(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (!first) y += kLineSpacing;
        first = false;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

RecordRow::RecordRow(ApplicationIconProvider& icons, Context context, QObject* parent)
    : QStyledItemDelegate(parent), icons_(icons), context_(std::move(context)) {}

QRect RecordRow::centred(const QRect& rect) {
    const int width = std::min(kMaxWidth, rect.width());
    return QRect(rect.left() + (rect.width() - width) / 2, rect.top(), width, rect.height());
}

const InputRecord* RecordRow::recordAt(int row) const {
    const RecordList::Item* item = context_.itemAt(row);
    return item ? item->get() : nullptr;
}

std::shared_ptr<RecordRowLayout> RecordRow::layoutFor(int row, const QRect& rect, const QFont& base) const {
    return layoutOf(row, rect, base, true);
}

std::shared_ptr<RecordRowLayout> RecordRow::layoutOf(int row, const QRect& rect, const QFont& base, bool keep) const {
    const RecordList::Item* item = context_.itemAt(row);
    if (!item) return std::make_shared<RecordRowLayout>();
    const InputRecord& record = **item;
    const QRect area = centred(rect).adjusted(kSideMargin, 0, -kSideMargin, 0);
    const auto key = std::make_pair(&record, area.width());
    if (const auto found = layouts_.find(key); found != layouts_.end()) {
        found->second.generation = generation_;
        return found->second.layout;
    }
    if (measured_ && measured_->key == key) {
        auto layout = measured_->cached.layout;
        if (keep) {
            layouts_.emplace(key, CachedLayout{measured_->cached.record, layout, generation_});
            measured_.reset();
        }
        return layout;
    }
    // Past the limit, what neither the current nor the last list of rows used goes, once per
    // new list; when those alone are too many (a search over everything), all goes, so that
    // memory stays bounded.
    if (keep && layouts_.size() > kLayoutCacheLimit) {
        if (sweptGeneration_ != generation_) {
            std::erase_if(layouts_, [this](const auto& entry) { return entry.second.generation + 1 < generation_; });
            sweptGeneration_ = generation_;
        }
        if (layouts_.size() > kLayoutCacheLimit) layouts_.clear();
    }

    auto layout = std::make_shared<RecordRowLayout>();
    const int top = 14;
    layout->time = QRect(0, top + 4, kTimeWidth, 20);
    layout->markerX = kTimeWidth + kMarkerWidth / 2;
    const int bodyLeft = kTimeWidth + kMarkerWidth;
    const int bodyWidth = std::max(80, area.width() - bodyLeft);
    layout->icon = QRect(bodyLeft, top + 2, 23, 23);
    layout->menuButton = QRect(bodyLeft + bodyWidth - kButtonSize, top + 1, kButtonSize, kButtonSize);
    layout->copyButton = layout->menuButton.translated(-kButtonSize - 6, 0);
    layout->name = QRect(bodyLeft + 31, top, layout->copyButton.left() - bodyLeft - 40, 27);

    int y = top + 27 + 8;
    const QFontMetrics labelMetrics(sized(base, 12, QFont::Medium));
    for (const TextRun& run : record.runs) {
        RecordRowLayout::Block block;
        block.label = originLabel(run.origin);
        if (!block.label.isEmpty()) {
            block.labelOrigin = QPointF(bodyLeft, y + labelMetrics.ascent());
            y += labelMetrics.height() + 4;
        }
        QString text = QString::fromStdString(run.text);
        text.replace(u'\n', QChar::LineSeparator);
        block.text = std::make_unique<QTextLayout>(text, sized(base, 15));
        const qreal height = layoutText(*block.text, bodyWidth);
        block.textOrigin = QPointF(bodyLeft, y);
        y += static_cast<int>(height + 0.999) + 10;
        layout->blocks.push_back(std::move(block));
    }
    layout->body = QRect(bodyLeft, top, bodyWidth, y - top);
    layout->height = y + 10;
    if (keep) {
        layouts_.emplace(key, CachedLayout{*item, layout, generation_});
    } else {
        measured_ = MeasuredLayout{key, CachedLayout{*item, layout, generation_}};
    }
    return layout;
}

QSize RecordRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (context_.headerAt(index.row())) return QSize(option.rect.width(), kHeaderRowHeight);
    const InputRecord* record = recordAt(index.row());
    if (!record) return QSize(0, 0);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return QSize(width, heightFor(index.row(), width, option.font));
}

void RecordRow::forget(const std::vector<const InputRecord*>& records) {
    const auto eraseRecord = [](auto& byRecordAndWidth, const InputRecord* record) {
        const auto first = byRecordAndWidth.lower_bound(std::make_pair(record, std::numeric_limits<int>::min()));
        auto last = first;
        while (last != byRecordAndWidth.end() && last->first.first == record) ++last;
        byRecordAndWidth.erase(first, last);
    };
    for (const InputRecord* record : records) {
        eraseRecord(layouts_, record);
        eraseRecord(heights_, record);
        if (measured_ && measured_->key.first == record) measured_.reset();
    }
}

int RecordRow::heightFor(int row, int width, const QFont& base) const {
    // Once per new list of rows: what neither it nor the last one used goes.
    if (heightsSweptGeneration_ != generation_) {
        std::erase_if(heights_, [this](const auto& entry) { return entry.second.generation + 1 < generation_; });
        heightsSweptGeneration_ = generation_;
    }
    const RecordList::Item* item = context_.itemAt(row);
    if (!item) return layoutOf(row, QRect(0, 0, width, 0), base, false)->height;
    const auto key = std::make_pair(item->get(), width);
    if (const auto found = heights_.find(key); found != heights_.end()) {
        found->second.generation = generation_;
        return found->second.height;
    }
    const int height = layoutOf(row, QRect(0, 0, width, 0), base, false)->height;
    heights_.emplace(key, CachedHeight{*item, height, generation_});
    return height;
}

void RecordRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor text = option.palette.color(QPalette::Text);
    QColor secondary = text;
    secondary.setAlphaF(0.55f);
    const QRect area = centred(option.rect).adjusted(kSideMargin, 0, -kSideMargin, 0);
    const qreal ratio = painter->device()->devicePixelRatioF();

    if (const auto day = context_.headerAt(index.row())) {
        const QRect iconRect(area.left(), area.top() + 14, 16, 16);
        painter->drawPixmap(iconRect, tintedSymbolPixmap("calendar", colors_.journalTint, 16, ratio));
        painter->setFont(sized(option.font, 14, QFont::DemiBold));
        painter->setPen(colors_.journalTint);
        painter->drawText(QRect(area.left() + 24, area.top() + 10, area.width() - 24, 24),
                          Qt::AlignVCenter | Qt::AlignLeft, context_.headerTitle(*day));
        painter->restore();
        return;
    }
    const InputRecord* record = recordAt(index.row());
    if (!record) {
        painter->restore();
        return;
    }
    const auto layout = layoutFor(index.row(), option.rect, option.font);
    painter->translate(area.topLeft());
    // The record the keyboard is on.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QColor ring = colors_.journalTint;
        ring.setAlphaF(0.6f);
        painter->setPen(QPen(ring, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(layout->body).adjusted(-8, -2, 8, -3), 6, 6);
    }

    painter->setFont(monospaced(option.font, 13));
    painter->setPen(secondary);
    painter->drawText(layout->time, Qt::AlignLeft | Qt::AlignTop,
                      QString::fromStdString(JournalDate::timeLabel(*record, context_.currentTimeZoneID())));

    QColor line = colors_.journalTint;
    line.setAlphaF(0.22f);
    painter->fillRect(QRectF(layout->markerX - 0.5, 0, 1, layout->height), line);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors_.journalTint);
    painter->drawEllipse(QPointF(layout->markerX, layout->time.center().y()), 3.5, 3.5);

    painter->drawPixmap(layout->icon, icons_.pixmapFor(record->app, 23, secondary, ratio));
    painter->setPen(text);
    painter->setFont(sized(option.font, 14, QFont::DemiBold));
    painter->drawText(layout->name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(QString::fromStdString(record->app.name), Qt::ElideRight,
                                                               layout->name.width()));
    const bool copied = context_.isCopied(record->id);
    painter->drawPixmap(layout->copyButton.adjusted(4, 4, -4, -4),
                        tintedSymbolPixmap(copied ? "checkmark" : "doc.on.doc",
                                           copied ? colors_.journalTint : secondary, 16, ratio));
    painter->drawPixmap(layout->menuButton.adjusted(4, 4, -4, -4), tintedSymbolPixmap("ellipsis", secondary, 16, ratio));

    for (const RecordRowLayout::Block& block : layout->blocks) {
        if (!block.label.isEmpty()) {
            painter->setFont(sized(option.font, 12, QFont::Medium));
            painter->setPen(colors_.journalAccent);
            painter->drawText(block.labelOrigin, block.label);
        }
        painter->setPen(text);
        block.text->draw(painter, block.textOrigin);
    }
    QColor hairline = text;
    hairline.setAlphaF(0.1f);
    painter->fillRect(QRectF(layout->body.left(), layout->height - 1, layout->body.width(), 1), hairline);
    painter->restore();
}

std::optional<RecordRow::Buttons> RecordRow::buttonsOf(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const InputRecord* record = recordAt(index.row());
    if (!record) return std::nullopt;
    const QPoint origin = centred(option.rect).adjusted(kSideMargin, 0, -kSideMargin, 0).topLeft();
    const auto layout = layoutFor(index.row(), option.rect, option.font);
    return Buttons{layout->copyButton.translated(origin), layout->menuButton.translated(origin)};
}

std::optional<QRect> RecordRow::bodyOf(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const InputRecord* record = recordAt(index.row());
    if (!record) return std::nullopt;
    const QPoint origin = centred(option.rect).adjusted(kSideMargin, 0, -kSideMargin, 0).topLeft();
    const auto layout = layoutFor(index.row(), option.rect, option.font);
    // From below the application's name to the hairline under the text.
    const int top = layout->name.bottom() + 2;
    return QRect(layout->body.left(), top, layout->body.width(), layout->height - top - 2).translated(origin);
}

QWidget* RecordRow::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!recordAt(index.row())) return nullptr;
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(option.font);
    text->setAccessibleName(QStringLiteral("记录正文"));
    text->document()->setDocumentMargin(0);
    return text;
}

void RecordRow::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const InputRecord* record = recordAt(index.row());
    auto* text = qobject_cast<QPlainTextEdit*>(editor);
    if (!record || !text) return;
    text->setPlainText(QString::fromStdString(record->text()));
    text->selectAll();
}

void RecordRow::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (const std::optional<QRect> body = bodyOf(option, index)) editor->setGeometry(*body);
}

bool RecordRow::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
    // A double click on a drawn button is two clicks on it, not a request to select text.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const std::optional<Buttons> buttons = buttonsOf(option, index);
        if (buttons && (buttons->copy.contains(mouse->position().toPoint()) ||
                        buttons->menu.contains(mouse->position().toPoint()))) {
            return true;
        }
    }
    if (event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (const auto day = context_.headerAt(index.row())) {
        Q_EMIT headerClicked(*day);
        return true;
    }
    const InputRecord* record = recordAt(index.row());
    if (!record) return false;
    const QRect area = centred(option.rect).adjusted(kSideMargin, 0, -kSideMargin, 0);
    const auto layout = layoutFor(index.row(), option.rect, option.font);
    const QPoint inRow = mouse->position().toPoint() - area.topLeft();
    if (layout->copyButton.contains(inRow)) {
        Q_EMIT copyClicked(index.row());
        return true;
    }
    if (layout->menuButton.contains(inRow)) {
        Q_EMIT menuClicked(index.row(), mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}

std::optional<QString> RecordRow::buttonTip(const QStyleOptionViewItem& option, const QModelIndex& index,
                                            QPoint position) const {
    const InputRecord* record = recordAt(index.row());
    if (!record) return std::nullopt;
    const QRect area = centred(option.rect).adjusted(kSideMargin, 0, -kSideMargin, 0);
    const auto layout = layoutFor(index.row(), option.rect, option.font);
    const QPoint inRow = position - area.topLeft();
    if (layout->copyButton.contains(inRow)) return QStringLiteral("复制正文");
    if (layout->menuButton.contains(inRow)) return QStringLiteral("更多操作");
    return std::nullopt;
}

bool RecordRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (const std::optional<QString> tip = buttonTip(option, index, event->pos())) {
        QToolTip::showText(event->globalPos(), *tip, view);
    } else {
        QToolTip::hideText();
    }
    return true;
}

}  // namespace brantle
