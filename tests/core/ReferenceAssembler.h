#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/InputRecord.h"

namespace brantle::testing {

// The segment assembler written the plain way: the whole text split into clusters on every
// reading, one origin per cluster, prefix and suffix compared cluster by cluster. Slow, and
// simple enough to check by eye; the real assembler must give the same results.
class ReferenceAssembler {
public:
    ReferenceAssembler(AppIdentity app, const std::u16string& initialText, Instant at,
                       std::string timeZoneID);

    std::vector<RecordMutation> observe(const std::u16string& text, Instant at,
                                        const std::optional<std::u16string>& pasteText,
                                        bool hasPasteIntent, bool isComposing);
    std::vector<RecordMutation> finish(Instant at);
    std::vector<RecordMutation> idle(Instant at);

    const std::vector<std::optional<TextOrigin>>& origins() const { return origins_; }

private:
    AppIdentity app_;
    std::string timeZoneID_;
    std::vector<std::u16string> characters_;
    std::vector<std::optional<TextOrigin>> origins_;
    std::optional<InputRecord> record_;
    Instant lastChangeAt_;
};

std::vector<std::u16string> graphemeClusters(const std::u16string& text);

}  // namespace brantle::testing
