/*
 * Builds, edits and compares lists held as shared stretches of record pointers. A change gathers
 * the pointers of the stretches it touches, cuts them anew and puts the other stretches into a new
 * Storage as they are, so existing lists do not change. Comparing relies on that sharing: the same
 * stretch or record pointer on both sides settles equality without reading the records. Stretches
 * are never empty, which the iterator's steps between them need.
 */
#include "Core/RecordList.h"

namespace brantle {

// Finds the first stretch starting after the index and steps back one: with starts 0 and 512,
// index 511 gives stretch 0, offset 511, and index 512 gives stretch 1, offset 0.
RecordList::const_iterator RecordList::at(const Storage& storage, size_t index) {
    if (index >= storage.size) return const_iterator(&storage, storage.chunks.size(), 0);
    const auto after = std::upper_bound(storage.starts.begin(), storage.starts.end(), index);
    const auto chunk = static_cast<size_t>(after - storage.starts.begin()) - 1;
    return const_iterator(&storage, chunk, index - storage.starts[chunk]);
}

// Cuts the items into stretches of about equal length, none longer than kChunkSize.
void RecordList::appendChunks(Storage& storage, Items::const_iterator from, Items::const_iterator to) {
    const auto count = static_cast<size_t>(to - from);
    if (count == 0) return;
    // Rounded up: 1025 items make 3 stretches, cut at 341 and 683, rather than two full ones and a
    // stretch of one.
    const size_t pieces = (count + kChunkSize - 1) / kChunkSize;
    for (size_t piece = 0; piece < pieces; ++piece) {
        const auto begin = from + static_cast<std::ptrdiff_t>(count * piece / pieces);
        const auto end = from + static_cast<std::ptrdiff_t>(count * (piece + 1) / pieces);
        storage.starts.push_back(storage.size);
        storage.chunks.push_back(std::make_shared<const Items>(begin, end));
        storage.size += static_cast<size_t>(end - begin);
    }
}

RecordList::Storage RecordList::storageOf(const Items& items) {
    Storage storage;
    appendChunks(storage, items.begin(), items.end());
    return storage;
}

RecordList RecordList::replacing(size_t first, size_t last, const Items& replacement) const {
    const Storage& old = *storage_;
    // A first past the end becomes an append, and a last before first a plain insertion.
    first = std::min(first, old.size);
    last = std::clamp(last, first, old.size);
    // The stretches the change reaches: from the one holding `first` (or ending right before it,
    // when it is the list's end) to the one holding `last - 1`.
    size_t firstChunk = first < old.size ? at(old, first).chunk_ : old.chunks.size();
    // Without this step, each append would add a stretch of its own and the list would crumble
    // into tiny ones.
    if (firstChunk > 0 && (firstChunk == old.chunks.size() || old.starts[firstChunk] == first) && first == last) {
        --firstChunk;  // an insertion between two stretches lengthens the one before
    }
    // One past the last stretch to rebuild; an insertion rebuilds just one.
    const size_t lastChunk = last > first ? at(old, last - 1).chunk_ + 1 : std::min(firstChunk + 1, old.chunks.size());

    Storage storage;
    storage.chunks.reserve(old.chunks.size() + replacement.size() / kChunkSize + 1);
    storage.starts.reserve(storage.chunks.capacity());
    for (size_t chunk = 0; chunk < firstChunk; ++chunk) {
        storage.starts.push_back(storage.size);
        storage.chunks.push_back(old.chunks[chunk]);
        storage.size += old.chunks[chunk]->size();
    }
    Items changed;
    // False only when this list is empty and has no stretch to rebuild.
    if (firstChunk < lastChunk) {
        const size_t from = old.starts[firstChunk];
        const size_t to = old.starts[lastChunk - 1] + old.chunks[lastChunk - 1]->size();
        changed.reserve(to - from - (last - first) + replacement.size());
        // Copies pointers, not records, so untouched records keep the identity that sharedEnds
        // looks for.
        for (size_t index = from; index < first; ++index) changed.push_back(item(index));
        changed.insert(changed.end(), replacement.begin(), replacement.end());
        for (size_t index = last; index < to; ++index) changed.push_back(item(index));
    } else {
        changed = replacement;
    }
    appendChunks(storage, changed.begin(), changed.end());
    // The contents stay shared, but the starts are counted anew because the change may have
    // shifted them.
    for (size_t chunk = std::max(lastChunk, firstChunk); chunk < old.chunks.size(); ++chunk) {
        storage.starts.push_back(storage.size);
        storage.chunks.push_back(old.chunks[chunk]);
        storage.size += old.chunks[chunk]->size();
    }
    RecordList list;
    list.storage_ = std::make_shared<const Storage>(std::move(storage));
    return list;
}

bool operator==(const RecordList& a, const RecordList& b) {
    if (a.storage_ == b.storage_) return true;
    if (a.size() != b.size()) return false;
    // Testing left alone is enough: the sizes are equal and both sides advance by the same number
    // of records.
    for (auto left = a.begin(), right = b.begin(); left != a.end();) {
        // A stretch both lists hold from the same place on is the same records.
        if (left.offset_ == 0 && right.offset_ == 0 && a.storage_->chunks[left.chunk_] == b.storage_->chunks[right.chunk_]) {
            ++left.chunk_;
            ++right.chunk_;
            continue;
        }
        if (left.item() != right.item() && !(*left == *right)) return false;
        ++left;
        ++right;
    }
    return true;
}

// Compares by pointer alone, so an equal record made anew counts as changed. Going from A B C to A
// X C gives prefix 1 and suffix 1.
SharedEnds sharedEnds(const RecordList& before, const RecordList& after) {
    const size_t common = std::min(before.size(), after.size());
    SharedEnds ends;
    // Whole stretches shared from the start (or, below, to the end) are passed over at once.
    auto old = before.begin();
    auto now = after.begin();
    while (ends.prefix < common) {
        const auto& oldChunk = before.storage_->chunks[old.chunk_];
        if (old.offset_ == 0 && now.offset_ == 0 && oldChunk == after.storage_->chunks[now.chunk_] &&
            ends.prefix + oldChunk->size() <= common) {
            ends.prefix += oldChunk->size();
            ++old.chunk_;
            ++now.chunk_;
            continue;
        }
        if (old.item() != now.item()) break;
        ++ends.prefix;
        ++old;
        ++now;
    }
    size_t oldChunk = before.storage_->chunks.size();
    size_t nowChunk = after.storage_->chunks.size();
    // The suffix may use only what the prefix left, so no record counts twice: from A A to A A A
    // gives prefix 2, suffix 0.
    while (oldChunk > 0 && nowChunk > 0 &&
           before.storage_->chunks[oldChunk - 1] == after.storage_->chunks[nowChunk - 1] &&
           ends.suffix + before.storage_->chunks[oldChunk - 1]->size() <= common - ends.prefix) {
        ends.suffix += before.storage_->chunks[--oldChunk]->size();
        --nowChunk;
    }
    // Continues record by record where whole stretches stop matching; the bound also keeps both
    // indexes from dropping below zero.
    while (ends.suffix < common - ends.prefix &&
           before.item(before.size() - 1 - ends.suffix) == after.item(after.size() - 1 - ends.suffix)) {
        ++ends.suffix;
    }
    return ends;
}

}  // namespace brantle
