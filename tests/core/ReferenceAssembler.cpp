#include "ReferenceAssembler.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "Core/TimeZones.h"
#include "Core/UnicodeText.h"

namespace brantle::testing {

std::vector<std::u16string> graphemeClusters(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString source(text.data(), static_cast<int32_t>(text.size()));
    it->setText(source);
    std::vector<std::u16string> clusters;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        clusters.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
    return clusters;
}

namespace {

bool isWhitespaceCharacter(const std::u16string& character) {
    icu::UnicodeString s(character.data(), static_cast<int32_t>(character.size()));
    return u_hasBinaryProperty(s.char32At(0), UCHAR_WHITE_SPACE);
}

bool sameCharacters(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!canonicallyEqual(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

ReferenceAssembler::ReferenceAssembler(AppIdentity app, const std::u16string& initialText,
                                       Instant at, std::string timeZoneID)
    : app_(std::move(app)),
      timeZoneID_(std::move(timeZoneID)),
      characters_(graphemeClusters(initialText)),
      origins_(characters_.size()),
      lastChangeAt_(at) {}

std::vector<RecordMutation> ReferenceAssembler::finish(Instant) {
    std::fill(origins_.begin(), origins_.end(), std::nullopt);
    if (!record_) return {};
    InputRecord closed = *record_;
    closed.isFinal = true;
    record_.reset();
    return {RecordMutation::upsert(closed)};
}

std::vector<RecordMutation> ReferenceAssembler::idle(Instant at) {
    return at - lastChangeAt_ >= 30.0 ? finish(at) : std::vector<RecordMutation>{};
}

std::vector<RecordMutation> ReferenceAssembler::observe(const std::u16string& text, Instant at,
                                                        const std::optional<std::u16string>& pasteText,
                                                        bool hasPasteIntent, bool isComposing) {
    if (isComposing) return {};
    std::vector<RecordMutation> result;
    auto appendFinish = [&] {
        for (auto& m : finish(at)) result.push_back(m);
    };
    if (record_ && (record_->day != dayKey(at, timeZoneID_) || at - lastChangeAt_ >= 30.0)) {
        appendFinish();
    }
    const std::vector<std::u16string> next = graphemeClusters(text);
    const std::vector<std::u16string>& old = characters_;
    if (sameCharacters(next, old)) return result;

    const bool newAllWhite = std::all_of(next.begin(), next.end(), isWhitespaceCharacter);
    const bool oldHasOther = !std::all_of(old.begin(), old.end(), isWhitespaceCharacter);
    if (next.empty() || (newAllWhite && oldHasOther)) {
        appendFinish();
        characters_ = next;
        origins_.assign(next.size(), std::nullopt);
        lastChangeAt_ = at;
        return result;
    }

    size_t p = 0;
    while (p < old.size() && p < next.size() && canonicallyEqual(old[p], next[p])) ++p;
    const size_t limit = std::min(old.size(), next.size()) - p;
    size_t s = 0;
    while (s < limit && canonicallyEqual(old[old.size() - 1 - s], next[next.size() - 1 - s])) ++s;

    std::u16string inserted;
    for (size_t i = p; i < next.size() - s; ++i) inserted += next[i];
    TextOrigin origin = TextOrigin::input;
    if (hasPasteIntent) {
        origin = pasteText && canonicallyEqual(inserted, *pasteText) ? TextOrigin::paste
                                                                      : TextOrigin::unconfirmed;
    }
    std::vector<std::optional<TextOrigin>> origins(origins_.begin(), origins_.begin() + static_cast<long>(p));
    origins.insert(origins.end(), next.size() - s - p, origin);
    origins.insert(origins.end(), origins_.end() - static_cast<long>(s), origins_.end());
    origins_ = origins;
    characters_ = next;
    lastChangeAt_ = at;

    std::vector<TextRun> runs;
    auto add = [&runs](const std::u16string& character, TextOrigin o) {
        if (!runs.empty() && runs.back().origin == o) {
            runs.back().text += toUTF8(character);
        } else {
            runs.push_back(TextRun{toUTF8(character), o});
        }
    };
    size_t i = 0;
    while (i < characters_.size()) {
        if (origins_[i]) {
            add(characters_[i], *origins_[i]);
            ++i;
            continue;
        }
        if (runs.empty()) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < characters_.size() && !origins_[j]) ++j;
        if (j == characters_.size()) break;
        add(u"\n", TextOrigin::input);
        i = j;
    }

    if (runs.empty()) {
        if (record_) {
            result.push_back(RecordMutation::remove(record_->id));
            record_.reset();
        }
    } else if (!record_) {
        record_ = InputRecord::make(Uuid::random(), at, at, std::nullopt, timeZoneID_, app_, runs,
                                    false);
        result.push_back(RecordMutation::upsert(*record_));
    } else if (!(runs == record_->runs)) {
        record_->runs = runs;
        record_->updatedAt = at;
        result.push_back(RecordMutation::upsert(*record_));
    }
    return result;
}

}  // namespace brantle::testing
