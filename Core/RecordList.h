#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "Core/InputRecord.h"

namespace brantle {

// An immutable list of records that is cheap to copy: the store hands the same records to
// every snapshot instead of copying years of text on each save. Iterates as const InputRecord&.
class RecordList {
public:
    using Item = std::shared_ptr<const InputRecord>;
    using Items = std::vector<Item>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = InputRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const InputRecord*;
        using reference = const InputRecord&;

        const_iterator() = default;
        explicit const_iterator(Items::const_iterator position) : position_(position) {}
        reference operator*() const { return **position_; }
        pointer operator->() const { return position_->get(); }
        reference operator[](difference_type n) const { return *position_[n]; }
        const_iterator& operator++() { ++position_; return *this; }
        const_iterator operator++(int) { auto copy = *this; ++position_; return copy; }
        const_iterator& operator--() { --position_; return *this; }
        const_iterator operator--(int) { auto copy = *this; --position_; return copy; }
        const_iterator& operator+=(difference_type n) { position_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { position_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.position_ - b.position_;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        Items::const_iterator position_;
    };

    RecordList() : items_(std::make_shared<const Items>()) {}
    explicit RecordList(Items items) : items_(std::make_shared<const Items>(std::move(items))) {}
    RecordList(std::vector<InputRecord> records) {  // NOLINT: a plain list converts freely
        Items items;
        items.reserve(records.size());
        for (InputRecord& record : records) items.push_back(std::make_shared<const InputRecord>(std::move(record)));
        items_ = std::make_shared<const Items>(std::move(items));
    }

    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    const InputRecord& operator[](size_t index) const { return *(*items_)[index]; }
    const_iterator begin() const { return const_iterator(items_->begin()); }
    const_iterator end() const { return const_iterator(items_->end()); }
    const Items& items() const { return *items_; }

    // Element-wise record equality.
    friend bool operator==(const RecordList& a, const RecordList& b) {
        if (a.items_ == b.items_) return true;
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i])) return false;
        }
        return true;
    }

private:
    std::shared_ptr<const Items> items_;
};

// How many records two lists share as the same objects at their start and at their end, never
// overlapping: what lies between is what changed from one to the other.
struct SharedEnds {
    size_t prefix = 0;
    size_t suffix = 0;
};

inline SharedEnds sharedEnds(const RecordList& before, const RecordList& after) {
    const RecordList::Items& old = before.items();
    const RecordList::Items& now = after.items();
    const size_t common = std::min(old.size(), now.size());
    SharedEnds ends;
    while (ends.prefix < common && old[ends.prefix] == now[ends.prefix]) ++ends.prefix;
    while (ends.suffix < common - ends.prefix &&
           old[old.size() - 1 - ends.suffix] == now[now.size() - 1 - ends.suffix]) {
        ++ends.suffix;
    }
    return ends;
}

}  // namespace brantle
