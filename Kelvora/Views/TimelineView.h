#pragma once

#include <QTreeView>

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseScrollMode();

    TimelineModel model_;
    RecordRow* rows_;
    Actions actions_;
    std::set<Uuid> copied_;
};

}  // namespace brantle
