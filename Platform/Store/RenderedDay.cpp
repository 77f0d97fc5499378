#include "Platform/Store/RenderedDay.h"

#include <string_view>
#include <unordered_map>

#include "Core/RecordExport.h"

namespace brantle {

RenderedDay RenderedDay::render(const RecordList::Items& records, const std::string& title) {
    return renderAgain(RenderedDay{}, records, title);
}

RenderedDay RenderedDay::renderAgain(RenderedDay earlier, const RecordList::Items& records, const std::string& title,
                                     Difference* difference) {
    // The title and the records at the start that are the same objects stay as they are.
    RenderedDay day = std::move(earlier);
    const size_t titleSize = day.parts_.empty() ? 0 : day.parts_.front().offset;
    std::string heading;
    RecordExport::DailyMarkdownWriter::appendTitle(heading, title);
    const bool titleKept = titleSize > 0 && std::string_view(day.text_).substr(0, titleSize) == heading;
    size_t shared = 0;
    while (titleKept && shared < day.parts_.size() && shared < records.size() &&
           day.parts_[shared].record == records[shared]) {
        ++shared;
    }
    const size_t sharedStart = shared > 0 ? day.parts_[shared - 1].offset + day.parts_[shared - 1].size
                                          : (titleKept ? titleSize : 0);
    // What follows them in the earlier text, to copy parts from and compare with.
    const std::string earlierRest = day.text_.substr(sharedStart);
    std::vector<Part> earlierParts(day.parts_.begin() + static_cast<std::ptrdiff_t>(shared), day.parts_.end());
    day.text_.resize(sharedStart);
    day.parts_.resize(shared);
    if (sharedStart == 0) day.text_ = std::move(heading);
    if (records.empty()) {
        RecordExport::DailyMarkdownWriter::appendEmptyDay(day.text_);
    } else {
        day.parts_.reserve(records.size());
        RecordExport::DailyMarkdownWriter writer;
        // Where each earlier part stands, built only when the two lists part ways.
        std::unordered_map<const InputRecord*, size_t> earlierIndex;
        size_t next = 0;  // the earlier part expected next
        for (size_t index = shared; index < records.size(); ++index) {
            const RecordList::Item& record = records[index];
            const Part* reused = nullptr;
            if (next < earlierParts.size() && earlierParts[next].record == record) {
                reused = &earlierParts[next++];
            } else if (!earlierParts.empty()) {
                if (earlierIndex.empty()) {
                    earlierIndex.reserve(earlierParts.size());
                    for (size_t at = 0; at < earlierParts.size(); ++at) earlierIndex.emplace(earlierParts[at].record.get(), at);
                }
                if (const auto found = earlierIndex.find(record.get()); found != earlierIndex.end()) {
                    reused = &earlierParts[found->second];
                    next = found->second + 1;
                }
            }
            const size_t offset = day.text_.size();
            if (reused) {
                day.text_.append(earlierRest, reused->offset - sharedStart, reused->size);
            } else {
                writer.appendRecord(day.text_, *record);
            }
            day.parts_.push_back(Part{record, offset, day.text_.size() - offset});
        }
    }
    if (difference != nullptr) {
        difference->sharedStart = sharedStart;
        difference->sameText = std::string_view(day.text_).substr(sharedStart) == earlierRest;
    }
    return day;
}

}  // namespace brantle
