#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/RecordList.h"
#include "Kelvora/Views/SearchText.h"

namespace brantle {

// What searching and counting need of a record, worked out once per record. A text is searched
// as it is, its ASCII letters read in lower case, with the few stretches that fold otherwise
// (accents, marks) kept aside: no folded copy, so the facts of years of journal cost a small
// fraction of the journal.
struct RecordFacts {
    std::shared_ptr<const std::vector<FoldEdit>> textEdits;  // none when there are no such stretches
    uint32_t characters = 0;                                 // grapheme clusters of the text
    bool oneRun = false;                                     // the text is in one run (or none)

    static RecordFacts of(const InputRecord& record);
};

// The facts of every record of one list, parallel to it. A search keystroke goes through
// 100,000 records: it reads the texts and counts from one flat array.
class SearchFacts {
  public:
    SearchFacts() = default;
    // Folds every record of `records` here and now, on up to `threads` threads.
    static std::shared_ptr<const SearchFacts> of(const RecordList& records, unsigned threads = 1);
    // The facts of `records`, taking those of the records `previous` already knows: the same
    // record, or one of the same content, is not folded again. Folding the rest is all the
    // work, so a save that changed one record costs one record.
    static std::shared_ptr<const SearchFacts> following(const SearchFacts& previous, const RecordList& records);
    // The bytes of text `following` would fold: the records it does not know.
    static size_t unknownBytes(const SearchFacts& previous, const RecordList& records);

    size_t size() const { return size_; }
    const RecordList& records() const { return records_; }
    size_t characters(size_t position) const { return at(position).facts.characters; }
    // Whether the record's folded text or application name holds the folded query.
    bool matches(size_t position, std::string_view foldedQuery) const;

  private:
    // Small, as there is one per record of years of journal. A text in several runs is read
    // from the record itself, the application's name from the table of names.
    struct Entry {
        const char* text = nullptr;  // the record's text when it is in one run
        uint32_t textSize = 0;
        uint32_t name = 0;  // in `names_`
        RecordFacts facts;
        std::string_view textView() const { return {text, textSize}; }
    };
    // The applications' names, each once (a journal has few applications): folded, or as they
    // are when folding only lowers their ASCII letters. A new list adds to a copy, so the
    // entries it shares with the last list keep their places.
    struct Names {
        struct Name {
            std::string text;
            bool asIs = false;
        };
        std::vector<Name> names;
        std::unordered_map<std::string, uint32_t> byName;  // by the name as the records have it
        uint32_t placeOf(const std::string& name);
    };
    static Entry entryOf(const InputRecord& record, RecordFacts facts, uint32_t name);
    // The place of the record's application name in `names_`, added (to a copy) when new.
    uint32_t nameOf(const InputRecord& record);
    // The records of `records` in [from, to) that `previous` does not have at the same place.

    // Entries in blocks: a new list shares the blocks before its first change with the last
    // list, so a save at the end of years of journal copies only the last blocks.
    static constexpr size_t kBlock = 1024;
    using Block = std::vector<Entry>;
    const Entry& at(size_t position) const { return (*blocks_[position / kBlock])[position % kBlock]; }
    void append(Entry item, std::shared_ptr<Block>& open);

    RecordList records_;  // keeps the texts the entries look into
    std::shared_ptr<const Names> names_ = std::make_shared<const Names>();
    std::vector<std::shared_ptr<const Block>> blocks_;
    size_t size_ = 0;
};

// The facts of the current list. Years of journal take a while to fold, so a large fold runs on
// a worker thread; a list that differs from the last in a few records (a save) is brought up
// to date at once. Main thread only, apart from the workers it starts itself.
class RecordSearchIndex {
  public:
    using Facts = std::shared_ptr<const SearchFacts>;
    // Up to this many bytes of changed text are folded at once rather than on a worker.
    static constexpr size_t kFoldAtOnceBytes = 256 * 1024;

    ~RecordSearchIndex();

    // Starts working out the facts of a new list. Never waits for a worker.
    void update(const RecordList& records);
    // The facts of the list last given, waiting for the workers when they are not done yet.
    const Facts& facts();
    bool isReady();

  private:
    std::shared_future<Facts> pending_;
    Facts facts_ = std::make_shared<const SearchFacts>();
};

}  // namespace brantle
