#include "RecordQuery.h"

#include "TextSearch.h"

namespace brantle {

RecordQuery::RecordQuery(std::string_view appID, std::string_view query)
    : appID_(appID), anything_(query.empty()), folded_(foldedForSearch(query)) {}

bool RecordQuery::matches(const InputRecord& record) const {
    if (!appID_.empty() && appID_ != record.app.bundleID) return false;
    if (anything_) return true;
    // Each thread reuses its own buffers from record to record.
    thread_local std::string joined;
    thread_local std::string folded;
    // The runs' texts joined: a match may span two of them.
    const std::string_view text = record.text(joined);
    return foldedTextContains(text, folded_, folded) || foldedTextContains(record.app.name, folded_, folded);
}

}  // namespace brantle
