#include "Kelvora/Views/RecordSearchIndex.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <unordered_map>

#include "Core/TextSearch.h"
#include "Kelvora/Views/SearchText.h"

namespace brantle {

namespace {

// The text of a record in one piece without a copy, when it is one.
std::optional<std::string_view> wholeText(const InputRecord& record) {
    if (record.runs.empty()) return std::string_view();
    if (record.runs.size() == 1) return std::string_view(record.runs.front().text);
    return std::nullopt;
}

}  // namespace

RecordFacts RecordFacts::of(const InputRecord& record) {
    RecordFacts facts;
    facts.oneRun = record.runs.size() <= 1;
    const auto measure = [&](std::string_view text) {
        std::vector<FoldEdit> edits = foldEdits(text);
        if (!edits.empty()) {
            edits.shrink_to_fit();  // kept for years: no room to grow
            facts.textEdits = std::make_shared<const std::vector<FoldEdit>>(std::move(edits));
        }
        facts.characters = static_cast<uint32_t>(quickCharacterCount(text));
    };
    if (const auto text = wholeText(record)) {
        measure(*text);
    } else {
        measure(record.text());
    }
    return facts;
}

uint32_t SearchFacts::Names::placeOf(const std::string& name) {
    if (const auto found = byName.find(name); found != byName.end()) return found->second;
    std::string folded = quickFolded(name);
    const bool asIs = foldsToAsciiLower(name, folded);
    names.push_back(Name{asIs ? name : std::move(folded), asIs});
    const auto place = static_cast<uint32_t>(names.size() - 1);
    byName.emplace(name, place);
    return place;
}

uint32_t SearchFacts::nameOf(const InputRecord& record) {
    if (const auto found = names_->byName.find(record.app.name); found != names_->byName.end()) return found->second;
    auto names = std::make_shared<Names>(*names_);
    const uint32_t place = names->placeOf(record.app.name);
    names_ = std::move(names);
    return place;
}

SearchFacts::Entry SearchFacts::entryOf(const InputRecord& record, RecordFacts facts, uint32_t name) {
    Entry entry;
    const std::string_view text = wholeText(record).value_or(std::string_view());
    entry.text = text.data();
    entry.textSize = static_cast<uint32_t>(text.size());
    entry.name = name;
    entry.facts = std::move(facts);
    return entry;
}

void SearchFacts::append(Entry item, std::shared_ptr<Block>& open) {
    if (!open || open->size() == kBlock) {
        open = std::make_shared<Block>();
        open->reserve(kBlock);
        blocks_.push_back(open);
    }
    open->push_back(std::move(item));
    ++size_;
}

std::shared_ptr<const SearchFacts> SearchFacts::of(const RecordList& records, unsigned threads) {
    std::vector<Entry> entries(records.size());
    const auto foldRange = [&](size_t from, size_t to) {
        auto record = records.begin() + static_cast<std::ptrdiff_t>(from);
        for (size_t position = from; position < to; ++position, ++record) {
            entries[position] = entryOf(*record, RecordFacts::of(*record), 0);  // named below
        }
    };
    threads = std::max(1U, std::min<unsigned>(threads, static_cast<unsigned>(records.size() / 256 + 1)));
    std::vector<std::thread> helpers;
    const size_t share = records.size() / threads;
    for (unsigned helper = 1; helper < threads; ++helper) {
        const size_t from = share * helper;
        const size_t to = helper + 1 == threads ? records.size() : share * (helper + 1);
        helpers.emplace_back(foldRange, from, to);
    }
    foldRange(0, threads > 1 ? share : records.size());
    for (std::thread& helper : helpers) helper.join();

    auto result = std::make_shared<SearchFacts>();
    result->records_ = records;
    auto names = std::make_shared<Names>();
    size_t position = 0;
    for (auto it = records.begin(); it != records.end(); ++it, ++position) {
        entries[position].name = names->placeOf(it->app.name);
    }
    result->names_ = std::move(names);
    std::shared_ptr<Block> open;
    for (Entry& entry : entries) result->append(std::move(entry), open);
    return result;
}

namespace {

// The records between the unchanged ends of the previous list, by id, to find the ones that
// came back as new objects with the same content (the store reads a saved day again).
std::unordered_map<Uuid, size_t> middleByID(const RecordList& records, size_t prefix, size_t suffix) {
    std::unordered_map<Uuid, size_t> byID;
    for (size_t position = prefix; position + suffix < records.size(); ++position) {
        byID.emplace(records[position].id, position);
    }
    return byID;
}

}  // namespace

size_t SearchFacts::unknownBytes(const SearchFacts& previous, const RecordList& records) {
    const SharedEnds unchanged = sharedEnds(previous.records_, records);
    const auto known = middleByID(previous.records_, unchanged.prefix, unchanged.suffix);
    size_t bytes = 0;
    for (size_t position = unchanged.prefix; position + unchanged.suffix < records.size(); ++position) {
        const InputRecord& record = records[position];
        const auto found = known.find(record.id);
        if (found != known.end() && previous.records_[found->second] == record) continue;
        for (const TextRun& run : record.runs) bytes += run.text.size();
    }
    return bytes;
}

std::shared_ptr<const SearchFacts> SearchFacts::following(const SearchFacts& previous, const RecordList& records) {
    const SharedEnds unchanged = sharedEnds(previous.records_, records);
    const auto known = middleByID(previous.records_, unchanged.prefix, unchanged.suffix);
    auto result = std::make_shared<SearchFacts>();
    result->records_ = records;
    result->names_ = previous.names_;
    // The blocks wholly before the first change are shared; the rest is built again.
    const size_t sharedBlocks = unchanged.prefix / kBlock;
    result->blocks_.assign(previous.blocks_.begin(), previous.blocks_.begin() + static_cast<std::ptrdiff_t>(sharedBlocks));
    result->size_ = sharedBlocks * kBlock;
    std::shared_ptr<Block> open;
    for (size_t position = result->size_; position < unchanged.prefix; ++position) {
        result->append(previous.at(position), open);
    }
    for (size_t position = unchanged.prefix; position + unchanged.suffix < records.size(); ++position) {
        const InputRecord& record = records[position];
        const auto found = known.find(record.id);
        if (found != known.end() && previous.records_[found->second] == record) {
            const Entry& same = previous.at(found->second);
            result->append(entryOf(record, same.facts, same.name), open);
        } else {
            result->append(entryOf(record, RecordFacts::of(record), result->nameOf(record)), open);
        }
    }
    for (size_t position = previous.size() - unchanged.suffix; position < previous.size(); ++position) {
        result->append(previous.at(position), open);
    }
    return result;
}

bool SearchFacts::matches(size_t position, std::string_view foldedQuery) const {
    const Entry& entry = this->at(position);
    // A search goes through the records in order, forwards or backwards: asking for the texts
    // a few records ahead in both directions hides the wait for 100,000 separate allocations.
    constexpr size_t kAhead = 8;
    if (position + kAhead < size_) __builtin_prefetch(this->at(position + kAhead).text);
    if (position >= kAhead) __builtin_prefetch(this->at(position - kAhead).text);
    const Names::Name& name = names_->names[entry.name];
    if (name.asIs ? asciiLowerContains(name.text, foldedQuery) : foldedContains(name.text, foldedQuery)) return true;
    static const std::vector<FoldEdit> kNoEdits;
    const std::vector<FoldEdit>& edits = entry.facts.textEdits ? *entry.facts.textEdits : kNoEdits;
    if (entry.facts.oneRun && edits.empty()) return asciiLowerContains(entry.textView(), foldedQuery);
    const std::string_view text = entry.textView();
    if (entry.facts.oneRun) return editedContains(std::span(&text, 1), edits, foldedQuery);
    thread_local std::vector<std::string_view> runs;
    runs.clear();
    for (const TextRun& run : records_[position].runs) runs.emplace_back(run.text);
    return editedContains(runs, edits, foldedQuery);
}

RecordSearchIndex::~RecordSearchIndex() {
    if (pending_.valid()) pending_.wait();
}

void RecordSearchIndex::update(const RecordList& records) {
    // A fold that has finished is taken first: otherwise every later save would queue a fold
    // behind it, and the facts would never be ready when the window asks right after a save.
    (void)isReady();
    if (!pending_.valid() && SearchFacts::unknownBytes(*facts_, records) <= kFoldAtOnceBytes) {
        facts_ = SearchFacts::following(*facts_, records);
        return;
    }
    // A fold still running, or a large one: the worker goes on from the last facts it will have.
    std::shared_future<Facts> before = pending_;
    Facts base = facts_;
    const bool fromScratch = !before.valid() && base->size() == 0;
    pending_ = std::async(std::launch::async, [before, base, records, fromScratch] {
        if (fromScratch) return SearchFacts::of(records, std::max(1U, std::thread::hardware_concurrency()));
        const Facts previous = before.valid() ? before.get() : base;
        return SearchFacts::following(*previous, records);
    }).share();
}

const RecordSearchIndex::Facts& RecordSearchIndex::facts() {
    if (pending_.valid()) {
        facts_ = pending_.get();
        pending_ = {};
    }
    return facts_;
}

bool RecordSearchIndex::isReady() {
    if (!pending_.valid()) return true;
    if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    (void)facts();
    return true;
}

}  // namespace brantle
