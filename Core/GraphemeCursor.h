#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace brantle {

// Extended grapheme cluster boundaries of one UTF-16 text, found on demand around the
// positions asked about, so that a large text costs only what is looked at. The text must
// outlive the cursor. Positions are UTF-16 offsets; 0 and the text's length are boundaries.
class GraphemeCursor {
public:
    explicit GraphemeCursor(std::u16string_view text);
    ~GraphemeCursor();
    GraphemeCursor(const GraphemeCursor&) = delete;
    GraphemeCursor& operator=(const GraphemeCursor&) = delete;

    size_t size() const { return text_.size(); }
    bool isBoundary(size_t offset);
    // The first boundary after `offset` (the text's length when there is none).
    size_t following(size_t offset);
    // The last boundary before `offset` (0 when there is none).
    size_t preceding(size_t offset);
    // Every boundary from 0 to the text's length, in order.
    std::vector<size_t> allBoundaries();

private:
    std::u16string_view text_;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

// Whether every grapheme cluster of the text starts with a White_Space code point
// (true for the empty text). Only the start of the text is looked at in the common case.
bool isAllWhitespace(std::u16string_view text);

}  // namespace brantle
