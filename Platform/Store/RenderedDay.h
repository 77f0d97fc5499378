#pragma once

#include <string>
#include <vector>

#include "Core/RecordList.h"

namespace brantle {

// A day file's text together with where each record's part of it lies. Rendering a day again
// copies the part of every record that is still the same object and renders only the others,
// so saving the record being typed costs the copy of the day's bytes, not the formatting of
// every record in it. The parts hold their records, so an address is never reused for another.
class RenderedDay {
public:
    // `records` in start order, as the day file lists them.
    static RenderedDay render(const RecordList::Items& records, const std::string& title,
                              const RenderedDay* previous = nullptr);

    const std::string& text() const { return text_; }
    // Whether the text is the earlier rendering's. A record's part depends on the record alone,
    // so only the parts of records that are not the same objects are compared.
    bool sameTextAs(const RenderedDay& earlier) const;
    std::string takeText() && { return std::move(text_); }
    // How many bytes at the start this text shares with the earlier rendering's, known from
    // their parts alone: the title and the parts of the same records in the same places.
    size_t sharedStartWith(const RenderedDay& earlier) const;

private:
    struct Part {
        RecordList::Item record;
        size_t offset = 0;
        size_t size = 0;
    };

    std::string text_;
    std::vector<Part> parts_;
};

}  // namespace brantle
