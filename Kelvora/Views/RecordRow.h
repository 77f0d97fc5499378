#pragma once

#include <QStyledItemDelegate>
#include <QTextLayout>

#include <functional>
#include <map>
#include <memory>

#include "Core/InputRecord.h"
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
        std::function<const InputRecord*(int row)> recordAt;
        std::function<std::optional<std::string>(int row)> headerAt;
        std::function<QString(const std::string& day)> headerTitle;
        std::function<std::string()> currentTimeZoneID;
        std::function<bool(const Uuid&)> isCopied;
    };

    RecordRow(ApplicationIconProvider& icons, Context context, QObject* parent = nullptr);

    void setColors(const ThemeColors& colors) { colors_ = colors; }
    // Layouts are keyed by record; forget them whenever the rows are replaced.
    void clearLayouts() { layouts_.clear(); }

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
    std::shared_ptr<RecordRowLayout> layoutFor(const InputRecord& record, const QRect& rect,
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
    mutable std::map<std::pair<const InputRecord*, int>, std::shared_ptr<RecordRowLayout>> layouts_;
};

}  // namespace brantle
