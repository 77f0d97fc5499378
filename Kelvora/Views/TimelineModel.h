#pragma once

#include <QAbstractListModel>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/RecordList.h"
#include "Kelvora/Views/RecordsBrowser.h"

namespace brantle {

// The timeline's rows: day headers (when all days or a search are shown) and records. Rows are
// only positions into the record list; views ask for what they draw, so only rows on screen
// cost anything.
class TimelineModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Views are told only what changed where the old rows and the new ones differ in one
    // stretch (a record edited, added or removed); otherwise the model is reset. Returns the
    // records of the rows that changed or went, whose drawing may be forgotten.
    std::vector<const InputRecord*> setContent(const RecordList& records, const TimelineContent& content,
                                               bool withDayHeaders);
    // What a header row reads as (the label it shows) for screen readers.
    void setHeaderTitle(std::function<QString(const std::string& day)> title) { headerTitle_ = std::move(title); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The record of a record row; nothing for a header row.
    const InputRecord* recordAt(int row) const;
    // The row's record as the list holds it; null for a day's header or past the end.
    const RecordList::Item* itemAt(int row) const;
    // The row showing the record with this id, or -1.
    int rowOf(const Uuid& id) const;
    // The day key of a header row; nothing for a record row.
    std::optional<std::string> headerAt(int row) const;

private:
    struct Row {
        size_t position;  // in the record list, or in headers_ for a header row
        bool isHeader;
    };
    // Whether a row of the current content shows what a row of the new content shows.
    bool showsTheSame(size_t row, const RecordList& records, const std::vector<std::string>& headers,
                      const Row& other) const;
    std::function<QString(const std::string& day)> headerTitle_;
    RecordList records_;
    std::vector<std::string> headers_;
    std::vector<Row> rows_;
};

}  // namespace brantle
