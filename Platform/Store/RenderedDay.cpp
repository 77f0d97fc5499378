#include "Platform/Store/RenderedDay.h"

#include <string_view>
#include <unordered_map>

#include "Core/RecordExport.h"

namespace brantle {

RenderedDay RenderedDay::render(const RecordList::Items& records, const std::string& title,
                                const RenderedDay* previous) {
    RenderedDay day;
    day.parts_.reserve(records.size());
    if (previous) day.text_.reserve(previous->text_.size() + 4096);
    RecordExport::DailyMarkdownWriter::appendTitle(day.text_, title);
    if (records.empty()) {
        RecordExport::DailyMarkdownWriter::appendEmptyDay(day.text_);
        return day;
    }
    RecordExport::DailyMarkdownWriter writer;
    // Where each earlier part stands, built only when the two lists first part ways.
    std::unordered_map<const InputRecord*, size_t> earlier;
    size_t next = 0;  // the earlier part expected next
    for (const RecordList::Item& record : records) {
        const Part* reused = nullptr;
        if (previous) {
            if (next < previous->parts_.size() && previous->parts_[next].record == record) {
                reused = &previous->parts_[next++];
            } else {
                if (earlier.empty()) {
                    earlier.reserve(previous->parts_.size());
                    for (size_t index = 0; index < previous->parts_.size(); ++index) {
                        earlier.emplace(previous->parts_[index].record.get(), index);
                    }
                }
                if (const auto found = earlier.find(record.get()); found != earlier.end()) {
                    reused = &previous->parts_[found->second];
                    next = found->second + 1;
                }
            }
        }
        const size_t offset = day.text_.size();
        if (reused) {
            day.text_.append(previous->text_, reused->offset, reused->size);
        } else {
            writer.appendRecord(day.text_, *record);
        }
        day.parts_.push_back(Part{record, offset, day.text_.size() - offset});
    }
    return day;
}

size_t RenderedDay::sharedStartWith(const RenderedDay& earlier) const {
    const size_t titleSize = parts_.empty() ? text_.size() : parts_.front().offset;
    const size_t earlierTitleSize = earlier.parts_.empty() ? earlier.text_.size() : earlier.parts_.front().offset;
    if (titleSize != earlierTitleSize ||
        std::string_view(text_).substr(0, titleSize) != std::string_view(earlier.text_).substr(0, titleSize)) {
        return 0;
    }
    size_t index = 0;
    while (index < parts_.size() && index < earlier.parts_.size() && parts_[index].record == earlier.parts_[index].record) {
        ++index;
    }
    if (index == 0) return titleSize;
    const Part& last = parts_[index - 1];
    return last.offset + last.size;
}

bool RenderedDay::sameTextAs(const RenderedDay& earlier) const {
    if (text_.size() != earlier.text_.size() || parts_.size() != earlier.parts_.size()) return false;
    const auto partText = [](const RenderedDay& day, const Part& part) {
        return std::string_view(day.text_).substr(part.offset, part.size);
    };
    const size_t titleSize = parts_.empty() ? text_.size() : parts_.front().offset;
    if (std::string_view(text_).substr(0, titleSize) != std::string_view(earlier.text_).substr(0, titleSize)) return false;
    for (size_t index = 0; index < parts_.size(); ++index) {
        const Part& part = parts_[index];
        const Part& before = earlier.parts_[index];
        if (part.record == before.record) continue;
        if (partText(*this, part) != partText(earlier, before)) return false;
    }
    return true;
}

}  // namespace brantle
