#include "RecordQuery.h"

#include "TextSearch.h"

namespace brantle {

RecordQuery::RecordQuery(std::string_view appID, std::string_view query)
    : appID_(appID), anything_(query.empty()), folded_(foldedForSearch(query)) {}

bool RecordQuery::containsQuery(std::string_view text) {
    if (foldingOnlyLowersASCII(text)) return containsIgnoringASCIICase(text, folded_);
    foldedText_.clear();
    appendFoldedForSearch(foldedText_, text);
    return foldedContains(foldedText_, folded_);
}

bool RecordQuery::matches(const InputRecord& record) {
    if (!appID_.empty() && appID_ != record.app.bundleID) return false;
    if (anything_) return true;
    // The runs' texts joined: a match may span two of them.
    std::string_view text;
    if (record.runs.size() == 1) {
        text = record.runs.front().text;
    } else {
        joined_.clear();
        for (const TextRun& run : record.runs) joined_ += run.text;
        text = joined_;
    }
    return containsQuery(text) || containsQuery(record.app.name);
}

}  // namespace brantle
