#pragma once

#include <QTreeView>

class QToolButton;

#include <functional>
#include <set>

#include "Kelvora/Views/RecordRow.h"
#include "Kelvora/Views/TimelineModel.h"

namespace brantle {

// The scrolling list of the timeline. Only rows on screen are measured and drawn; a record's
// copy button and menu act through the callbacks.
class TimelineView final : public QTreeView {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool(const InputRecord&)> copyText;          // answers whether it was copied
        std::function<void(const InputRecord&)> deleteRecord;      // asks for confirmation
        std::function<void(const std::string& day)> openDay;
        std::function<QString(const std::string& day)> dayTitle;
        std::function<std::string()> currentTimeZoneID;
    };

    TimelineView(ApplicationIconProvider& icons, Actions actions, QWidget* parent = nullptr);

    TimelineModel& timelineModel() { return model_; }
    // Shows new rows. Where the list was scrolled, the record at its top stays in place, so a
    // save while the user reads does not move the text.
    void setContent(const RecordList& records, const TimelineContent& content, bool withDayHeaders);
    RecordRow& rows() { return *rows_; }
    void setColors(const ThemeColors& colors);

    // Copies a record's text and shows the check mark for a moment when the clipboard took it.
    void copyRow(int row);
    bool isCopied(const Uuid& id) const { return copied_.contains(id); }
    // The record menu of a row, built but not shown (tests trigger its action).
    QMenu* recordMenu(int row);

    // Real buttons over the drawn ones of the focused record: what Tab and a screen reader reach.
    QToolButton* copyButton() const { return copyButton_; }
    QToolButton* moreButton() const { return moreButton_; }
    // Lays a record's text out in a read-only field over the row, for selecting a part of it
    // (F2 or a double click); Escape or leaving it ends that.
    void openText(const QModelIndex& index);
    void closeText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    static bool scrollsByPixels(size_t rowCount);
    void chooseScrollMode(size_t rowCount);
    void placeRowButtons();

    TimelineModel model_;
    RecordRow* rows_;
    Actions actions_;
    std::set<Uuid> copied_;
    // Made after the view, which lays itself out while it is being made.
    QToolButton* copyButton_ = nullptr;
    QToolButton* moreButton_ = nullptr;
    QColor buttonColor_;
    QPersistentModelIndex textIndex_;
};

}  // namespace brantle
