#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "Core/InputRecord.h"

namespace brantle {

class RecordList;
struct SharedEnds;
bool operator==(const RecordList& a, const RecordList& b);
SharedEnds sharedEnds(const RecordList& before, const RecordList& after);

// An immutable list of records that is cheap to copy and cheap to change in one place: the
// store hands the same records to every snapshot instead of copying years of text on each save,
// and a save's new list shares every stretch the save did not touch with the list before it, so
// a list of a year of records costs its change, not its length. Iterates as const InputRecord&.
class RecordList {
public:
    using Item = std::shared_ptr<const InputRecord>;
    using Items = std::vector<Item>;

private:
    // The records in stretches of at most kChunkSize, each shared between the lists that hold it
    // unchanged; `starts` is where each stretch starts in the whole list.
    using Chunk = std::shared_ptr<const Items>;
    struct Storage {
        std::vector<Chunk> chunks;
        std::vector<size_t> starts;
        size_t size = 0;
    };
    static constexpr size_t kChunkSize = 512;

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = InputRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const InputRecord*;
        using reference = const InputRecord&;

        const_iterator() = default;
        reference operator*() const { return *item(); }
        pointer operator->() const { return item().get(); }
        reference operator[](difference_type n) const { return *(*this + n); }
        // The shared record at this place.
        const Item& item() const { return (*storage_->chunks[chunk_])[offset_]; }
        const_iterator& operator++() {
            if (++offset_ == storage_->chunks[chunk_]->size()) {
                ++chunk_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) { auto copy = *this; ++*this; return copy; }
        const_iterator& operator--() {
            if (offset_ == 0) {
                --chunk_;
                offset_ = storage_->chunks[chunk_]->size();
            }
            --offset_;
            return *this;
        }
        const_iterator operator--(int) { auto copy = *this; --*this; return copy; }
        const_iterator& operator+=(difference_type n) { return *this = at(*storage_, index() + static_cast<size_t>(n)); }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index()) - static_cast<difference_type>(b.index());
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.chunk_ == b.chunk_ && a.offset_ == b.offset_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index() <=> b.index(); }

    private:
        friend class RecordList;
        friend bool operator==(const RecordList& a, const RecordList& b);
        friend SharedEnds sharedEnds(const RecordList& before, const RecordList& after);
        const_iterator(const Storage* storage, size_t chunk, size_t offset)
            : storage_(storage), chunk_(chunk), offset_(offset) {}
        size_t index() const {
            return chunk_ < storage_->starts.size() ? storage_->starts[chunk_] + offset_ : storage_->size;
        }

        const Storage* storage_ = nullptr;
        size_t chunk_ = 0;
        size_t offset_ = 0;
    };

    RecordList() : storage_(std::make_shared<const Storage>()) {}
    explicit RecordList(const Items& items) : storage_(std::make_shared<const Storage>(storageOf(items))) {}
    RecordList(std::vector<InputRecord> records) {  // NOLINT: a plain list converts freely
        Items items;
        items.reserve(records.size());
        for (InputRecord& record : records) items.push_back(std::make_shared<const InputRecord>(std::move(record)));
        storage_ = std::make_shared<const Storage>(storageOf(items));
    }

    size_t size() const { return storage_->size; }
    bool empty() const { return storage_->size == 0; }
    const InputRecord& operator[](size_t index) const { return *item(index); }
    const Item& item(size_t index) const { return at(*storage_, index).item(); }
    const_iterator begin() const { return const_iterator(storage_.get(), 0, 0); }
    const_iterator end() const { return const_iterator(storage_.get(), storage_->chunks.size(), 0); }
    // The same for two lists that are copies of one another.
    const void* identity() const { return storage_.get(); }

    // This list with the records at [first, last) replaced by `replacement`. Every stretch of it
    // the change does not reach is shared with this list.
    RecordList replacing(size_t first, size_t last, const Items& replacement) const;

    // Element-wise record equality; stretches the two lists share are not looked into.
    friend bool operator==(const RecordList& a, const RecordList& b);

private:
    friend SharedEnds sharedEnds(const RecordList& before, const RecordList& after);

    static Storage storageOf(const Items& items);
    static void appendChunks(Storage& storage, Items::const_iterator from, Items::const_iterator to);
    static const_iterator at(const Storage& storage, size_t index);

    std::shared_ptr<const Storage> storage_;
};

// How many records two lists share as the same objects at their start and at their end, never
// overlapping: what lies between is what changed from one to the other.
struct SharedEnds {
    size_t prefix = 0;
    size_t suffix = 0;
};

}  // namespace brantle
