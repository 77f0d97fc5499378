#include "Kelvora/Views/TimelineModel.h"

namespace brantle {

void TimelineModel::setContent(const RecordList& records, const TimelineContent& content, bool withDayHeaders) {
    beginResetModel();
    records_ = records;
    headers_.clear();
    rows_.clear();
    rows_.reserve(content.recordCount + content.groups.size());
    for (const TimelineGroup& group : content.groups) {
        if (withDayHeaders) {
            rows_.push_back(Row{headers_.size(), true});
            headers_.push_back(group.day);
        }
        for (size_t position : group.records) rows_.push_back(Row{position, false});
    }
    endResetModel();
}

int TimelineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TimelineModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::AccessibleTextRole && role != Qt::DisplayRole) return {};
    if (const InputRecord* record = recordAt(index.row())) {
        return QString::fromStdString(record->app.name + "：" + record->text());
    }
    if (auto day = headerAt(index.row())) return headerTitle_ ? headerTitle_(*day) : QString::fromStdString(*day);
    return {};
}

const InputRecord* TimelineModel::recordAt(int row) const {
    const RecordList::Item* item = itemAt(row);
    return item ? item->get() : nullptr;
}

const RecordList::Item* TimelineModel::itemAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || rows_[static_cast<size_t>(row)].isHeader) return nullptr;
    return &records_.items()[rows_[static_cast<size_t>(row)].position];
}

int TimelineModel::rowOf(const Uuid& id) const {
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (!rows_[row].isHeader && records_[rows_[row].position].id == id) return static_cast<int>(row);
    }
    return -1;
}

std::optional<std::string> TimelineModel::headerAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || !rows_[static_cast<size_t>(row)].isHeader) {
        return std::nullopt;
    }
    return headers_[rows_[static_cast<size_t>(row)].position];
}

}  // namespace brantle
