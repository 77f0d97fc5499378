#include "Kelvora/Views/RecordSearchIndex.h"

#include "Core/RecordStatistics.h"
#include "Core/TextSearch.h"

namespace brantle {

SearchFacts::SearchFacts(Items items) : items_(std::move(items)) {
    texts_.reserve(items_.size());
    names_.reserve(items_.size());
    characters_.reserve(items_.size());
    for (const auto& facts : items_) {
        texts_.emplace_back(facts->foldedText);
        names_.emplace_back(facts->foldedName);
        characters_.push_back(facts->characters);
    }
}

std::shared_ptr<const SearchFacts> SearchFacts::of(const RecordList& records) {
    Items items;
    items.reserve(records.size());
    for (const RecordList::Item& item : records.items())
        items.push_back(RecordSearchIndex::factsOf(item));
    return std::make_shared<const SearchFacts>(std::move(items));
}

bool SearchFacts::matches(size_t position, std::string_view foldedQuery) const {
    // A search goes through the records in order, forwards or backwards: asking for the texts
    // a few records ahead in both directions hides the wait for 100,000 separate allocations.
    constexpr size_t kAhead = 8;
    if (position + kAhead < texts_.size()) __builtin_prefetch(texts_[position + kAhead].data());
    if (position >= kAhead) __builtin_prefetch(texts_[position - kAhead].data());
    return foldedContains(texts_[position], foldedQuery) ||
           foldedContains(names_[position], foldedQuery);
}

RecordSearchIndex::~RecordSearchIndex() {
    if (pending_.valid()) pending_.wait();
}

std::shared_ptr<const RecordFacts> RecordSearchIndex::factsOf(const RecordList::Item& record) {
    auto facts = std::make_shared<RecordFacts>();
    facts->record = record;
    const std::string text = record->text();
    facts->foldedText = foldedForSearch(text);
    facts->foldedName = foldedForSearch(record->app.name);
    facts->characters = characterCount(*record);
    return facts;
}

void RecordSearchIndex::update(const RecordList& records) {
    finish();
    Known known;
    known.reserve(facts_->size());
    for (const auto& facts : facts_->items()) known.emplace(facts->record.get(), facts);
    pending_ = std::async(std::launch::async, [records, known = std::move(known)] {
        SearchFacts::Items result;
        result.reserve(records.size());
        for (const RecordList::Item& item : records.items()) {
            const auto found = known.find(item.get());
            result.push_back(found != known.end() ? found->second : factsOf(item));
        }
        return std::make_shared<const SearchFacts>(std::move(result));
    });
}

void RecordSearchIndex::finish() {
    if (pending_.valid()) facts_ = pending_.get();
}

const RecordSearchIndex::Facts& RecordSearchIndex::facts() {
    finish();
    return facts_;
}

bool RecordSearchIndex::isReady() {
    if (!pending_.valid()) return true;
    return pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace brantle
