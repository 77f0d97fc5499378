#pragma once

#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/RecordList.h"

namespace brantle {

// What searching and counting need of a record, worked out once per record.
struct RecordFacts {
    RecordList::Item record;  // keeps the record (and so the cache key) alive
    std::string foldedText;
    std::string foldedName;
    size_t characters = 0;  // grapheme clusters of the text
};

// The facts of every record of one list, parallel to it. A search keystroke goes through
// 100,000 records: it reads the texts and counts from flat arrays instead of chasing a pointer
// per record.
class SearchFacts {
  public:
    using Items = std::vector<std::shared_ptr<const RecordFacts>>;

    explicit SearchFacts(Items items);
    // Folds every record of `records` here and now.
    static std::shared_ptr<const SearchFacts> of(const RecordList& records);

    size_t size() const { return items_.size(); }
    const Items& items() const { return items_; }
    size_t characters(size_t position) const { return characters_[position]; }
    // Whether the record's folded text or application name holds the folded query.
    bool matches(size_t position, std::string_view foldedQuery) const;

  private:
    Items items_;
    std::vector<std::string_view> texts_;
    std::vector<std::string_view> names_;
    std::vector<size_t> characters_;
};

// The facts of the current list. Years of journal take a while to fold, so the work runs on a
// worker thread as soon as a list arrives; records already known from the previous list are not
// folded again. Main thread only, apart from the worker it starts itself.
class RecordSearchIndex {
  public:
    using Facts = std::shared_ptr<const SearchFacts>;

    ~RecordSearchIndex();

    // Starts working out the facts of a new list.
    void update(const RecordList& records);
    // The facts of the list last given, waiting for the worker when it is not done yet.
    const Facts& facts();
    bool isReady();

    static std::shared_ptr<const RecordFacts> factsOf(const RecordList::Item& record);

  private:
    using Known = std::unordered_map<const InputRecord*, std::shared_ptr<const RecordFacts>>;
    void finish();

    std::future<Facts> pending_;
    Facts facts_ = std::make_shared<const SearchFacts>(SearchFacts::Items{});
};

}  // namespace brantle
