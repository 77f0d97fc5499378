#include "GraphemeCursor.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <cstdlib>

#include "UnicodeText.h"

namespace brantle {

namespace {

// Building a character break iterator costs ~1.6 µs and cloning one ~0.2 µs, so each thread
// keeps one to clone from.
const icu::BreakIterator& prototypeIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> iterator(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !iterator) std::abort();  // ICU's data is missing
        return iterator;
    }();
    return *prototype;
}

int32_t icuOffset(size_t offset) { return static_cast<int32_t>(offset); }

size_t sizeOffset(int32_t offset) { return static_cast<size_t>(offset); }

}  // namespace

GraphemeCursor::GraphemeCursor(std::u16string_view text)
    : text_(text), iterator_(prototypeIterator().clone()) {
    UErrorCode status = U_ZERO_ERROR;
    UText shallow = UTEXT_INITIALIZER;
    utext_openUChars(&shallow, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator_->setText(&shallow, status);  // keeps its own shallow clone of the UText
    utext_close(&shallow);
    if (U_FAILURE(status)) std::abort();
}

GraphemeCursor::~GraphemeCursor() = default;

bool GraphemeCursor::isBoundary(size_t offset) {
    if (offset == 0 || offset >= text_.size()) return true;
    return iterator_->isBoundary(icuOffset(offset)) != 0;
}

size_t GraphemeCursor::following(size_t offset) {
    if (offset >= text_.size()) return text_.size();
    const int32_t next = iterator_->following(icuOffset(offset));
    return next == icu::BreakIterator::DONE ? text_.size() : sizeOffset(next);
}

size_t GraphemeCursor::preceding(size_t offset) {
    if (offset == 0) return 0;
    if (offset > text_.size()) offset = text_.size();
    const int32_t previous = iterator_->preceding(icuOffset(offset));
    return previous == icu::BreakIterator::DONE ? 0 : sizeOffset(previous);
}

std::vector<size_t> GraphemeCursor::allBoundaries() {
    std::vector<size_t> boundaries;
    boundaries.push_back(0);
    if (text_.empty()) return boundaries;
    iterator_->first();
    for (int32_t next = iterator_->next(); next != icu::BreakIterator::DONE;
         next = iterator_->next()) {
        boundaries.push_back(sizeOffset(next));
    }
    return boundaries;
}

bool isAllWhitespace(std::u16string_view text) {
    size_t firstOther = 0;
    while (firstOther < text.size() && startsWithWhitespace(text, firstOther)) {
        firstOther += (firstOther + 1 < text.size() && (text[firstOther] & 0xFC00) == 0xD800) ? 2u : 1u;
    }
    if (firstOther >= text.size()) return true;

    GraphemeCursor cursor(text);
    if (cursor.isBoundary(firstOther)) return false;
    // The other code point continues a cluster (a combining mark after a space, say): look at
    // the first code point of every cluster.
    const std::vector<size_t> boundaries = cursor.allBoundaries();
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
        if (!startsWithWhitespace(text, boundaries[i])) return false;
    }
    return true;
}

}  // namespace brantle
