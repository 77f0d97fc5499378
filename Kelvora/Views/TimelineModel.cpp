#include "Kelvora/Views/TimelineModel.h"

#include <algorithm>

namespace brantle {

bool TimelineModel::showsTheSame(size_t row, const RecordList& records, const std::vector<std::string>& headers,
                                 const Row& other) const {
    const Row& mine = rows_[row];
    if (mine.isHeader != other.isHeader) return false;
    if (mine.isHeader) return headers_[mine.position] == headers[other.position];
    return records_.item(mine.position) == records.item(other.position);
}

std::vector<const InputRecord*> TimelineModel::setContent(const RecordList& records, const TimelineContent& content,
                                                          bool withDayHeaders) {
    std::vector<std::string> headers;
    std::vector<Row> rows;
    rows.reserve(content.recordCount + content.groups.size());
    for (const TimelineGroup& group : content.groups) {
        if (withDayHeaders) {
            rows.push_back(Row{headers.size(), true});
            headers.push_back(group.day);
        }
        for (size_t position : group.records) rows.push_back(Row{position, false});
    }

    // The rows both show alike at the start and at the end; what lies between changed.
    const size_t common = std::min(rows_.size(), rows.size());
    size_t prefix = 0;
    while (prefix < common && showsTheSame(prefix, records, headers, rows[prefix])) ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix &&
           showsTheSame(rows_.size() - 1 - suffix, records, headers, rows[rows.size() - 1 - suffix])) {
        ++suffix;
    }
    const size_t changedBefore = rows_.size() - prefix - suffix;
    const size_t changedAfter = rows.size() - prefix - suffix;
    std::vector<const InputRecord*> changed;
    for (size_t row = prefix; row < prefix + changedBefore; ++row) {
        if (const RecordList::Item* item = itemAt(static_cast<int>(row))) changed.push_back(item->get());
    }
    const auto take = [&] {
        records_ = records;
        headers_ = std::move(headers);
        rows_ = std::move(rows);
    };
    const int first = static_cast<int>(prefix);
    if (changedBefore == changedAfter) {
        take();
        if (changedAfter > 0) Q_EMIT dataChanged(index(first), index(first + static_cast<int>(changedAfter) - 1));
    } else if (changedBefore == 0) {
        beginInsertRows({}, first, first + static_cast<int>(changedAfter) - 1);
        take();
        endInsertRows();
    } else if (changedAfter == 0) {
        beginRemoveRows({}, first, first + static_cast<int>(changedBefore) - 1);
        take();
        endRemoveRows();
    } else {
        beginResetModel();
        take();
        endResetModel();
        changed.clear();  // a reset forgets by itself
    }
    return changed;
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
    return &records_.item(rows_[static_cast<size_t>(row)].position);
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
