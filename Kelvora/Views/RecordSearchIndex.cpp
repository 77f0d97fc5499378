#include "Kelvora/Views/RecordSearchIndex.h"

#include "Core/RecordStatistics.h"
#include "Core/TextSearch.h"

namespace brantle {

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
    known.reserve(facts_.size());
    for (const auto& facts : facts_) known.emplace(facts->record.get(), facts);
    pending_ = std::async(std::launch::async, [records, known = std::move(known)] {
        Facts result;
        result.reserve(records.size());
        for (const RecordList::Item& item : records.items()) {
            const auto found = known.find(item.get());
            result.push_back(found != known.end() ? found->second : factsOf(item));
        }
        return result;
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
