#pragma once

#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Core/InputRecord.h"
#include "Core/RecordList.h"
#include "Kelvora/Views/Theme.h"

namespace brantle {

class ApplicationIconProvider;

// Where the parts of one record row sit, for drawing and for clicks.
struct RecordRowLayout {
    struct Block {
        QString label;  // "粘贴", "来源未确认" or empty
        QPointF labelOrigin;
        std::unique_ptr<QTextLayout> text;
        QPointF textOrigin;
    };
    int height = 0;
    QRect time;
    int markerX = 0;
    QRect icon;
    QRect name;
    QRect copyButton;
    QRect menuButton;
    QRect body;
    std::vector<Block> blocks;
};

// Draws the timeline's rows: a record (time, marker, application, copy button, record menu,
// one block per run) or a day header. Rows are drawn, not built from widgets, so years of
// records cost nothing until they scroll into view.
class RecordRow final : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Context {
        std::function<const RecordList::Item*(int row)> itemAt;
        std::function<std::optional<std::string>(int row)> headerAt;
        std::function<QString(const std::string& day)> headerTitle;
        std::function<std::string()> currentTimeZoneID;
        std::function<bool(const Uuid&)> isCopied;
    };

    RecordRow(ApplicationIconProvider& icons, Context context, QObject* parent = nullptr);

    void setColors(const ThemeColors& colors) { colors_ = colors; }
    // Layouts are kept by record object and width; a new list of rows keeps the layouts of the
    // records it shares with the last one. Forget them all when the font changes.
    void clearLayouts() {
        layouts_.clear();
        heights_.clear();
    }
    void rowsReplaced() { ++generation_; }
    // Forgets the layouts and heights of records no longer shown as they were.
    void forget(const std::vector<const InputRecord*>& records);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a record row draws its copy and menu buttons, in the view's coordinates.
    struct Buttons {
        QRect copy;
        QRect menu;
    };
    std::optional<Buttons> buttonsOf(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Where its text is, in the view's coordinates; the text can be selected there.
    std::optional<QRect> bodyOf(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // A read-only copy of the record's text over its body, to select part of it and copy.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tooltip of the drawn button under `position` (in the view), if there is one.
    std::optional<QString> buttonTip(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint position) const;

    // The layout of a record row of the given width (the rect's top left is the row's).
    const InputRecord* recordAt(int row) const;
    std::shared_ptr<RecordRowLayout> layoutFor(int row, const QRect& rect,
                                               const QFont& base) const;
    static QRect centred(const QRect& rect);

Q_SIGNALS:
    void copyClicked(int row);
    void menuClicked(int row, QPoint globalPosition);
    void headerClicked(const std::string& day);

private:
    ApplicationIconProvider& icons_;
    Context context_;
    ThemeColors colors_ = themeColors(Appearance::light);
    struct CachedLayout {
        RecordList::Item record;  // held, so that its address is never another record's
        std::shared_ptr<RecordRowLayout> layout;
        std::uint64_t generation = 0;  // of the rows it was last used for
    };
    mutable std::map<std::pair<const InputRecord*, int>, CachedLayout> layouts_;
    std::uint64_t generation_ = 0;
    mutable std::uint64_t sweptGeneration_ = 0;

    // Sizing a list asks every row for its height, while only the rows in view are drawn: the
    // heights are kept apart, for every row the current and the last list used, so that a list
    // of more rows than the layouts kept is not laid out again on each pass. A layout made only
    // to measure a row is not kept with those drawn (a day's layouts would hold every glyph of
    // the day); the last one is kept alone, for the row drawn next is mostly the one measured.
    int heightFor(int row, int width, const QFont& base) const;
    std::shared_ptr<RecordRowLayout> layoutOf(int row, const QRect& rect, const QFont& base, bool keep) const;
    struct MeasuredLayout {
        std::pair<const InputRecord*, int> key;
        CachedLayout cached;
    };
    mutable std::optional<MeasuredLayout> measured_;
    struct CachedHeight {
        RecordList::Item record;  // held, as for the layouts
        int height = 0;
        std::uint64_t generation = 0;
    };
    mutable std::map<std::pair<const InputRecord*, int>, CachedHeight> heights_;
    mutable std::uint64_t heightsSweptGeneration_ = 0;
};

}  // namespace brantle
