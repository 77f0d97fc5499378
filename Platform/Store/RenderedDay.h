#pragma once

#include <string>
#include <vector>

#include "Core/RecordList.h"

namespace brantle {

// A day file's text together with where each record's part of it lies. Rendering a day again
// from its earlier rendering keeps the text of the records at its start that are still the same
// objects where it is, copies the part of every other record that is still the same object and
// renders only the rest, so saving the record being typed costs the writing of that record, not
// of the day. The parts hold their records, so an address is never reused for another.
class RenderedDay {
public:
    // What rendering again found: how many bytes at the start the new text surely shares with
    // the earlier one (the title and the parts of the same records in the same places), and
    // whether the texts are the same.
    struct Difference {
        size_t sharedStart = 0;
        bool sameText = false;
    };

    // `records` in start order, as the day file lists them.
    static RenderedDay render(const RecordList::Items& records, const std::string& title);
    // The same from the earlier rendering of the day, whose text it takes over.
    static RenderedDay renderAgain(RenderedDay earlier, const RecordList::Items& records, const std::string& title,
                                   Difference* difference = nullptr);

    const std::string& text() const { return text_; }
    std::string takeText() && { return std::move(text_); }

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
