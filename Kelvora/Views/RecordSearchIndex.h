#pragma once

#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/RecordList.h"

namespace brantle {

// What searching and counting need of a record, worked out once per record.
struct RecordFacts {
    RecordList::Item record;   // keeps the record (and so the cache key) alive
    std::u16string foldedText;
    std::u16string foldedName;
    size_t characters = 0;     // grapheme clusters of the text
};

// The facts of every record of the current list, parallel to it. Years of journal take a
// while to fold, so the work runs on a worker thread as soon as a list arrives; records
// already known from the previous list are not folded again. Main thread only, apart from
// the worker it starts itself.
class RecordSearchIndex {
public:
    using Facts = std::vector<std::shared_ptr<const RecordFacts>>;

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
    Facts facts_;
};

}  // namespace brantle
