// The assembler compares only the changed window of each reading; the reference segments the
// whole text every time. Both must agree on every mutation and every character's origin.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>
#include <random>

#include "Core/SegmentAssembler.h"
#include "Core/UnicodeText.h"
#include "ReferenceAssembler.h"

namespace brantle {
namespace {

using testing::ReferenceAssembler;

// Pieces chosen to stress segmentation and canonical equivalence.
const std::vector<std::u16string> kPieces = {
    u"a", u"b", u"x", u"Z", u" ", u"  ", u"\n", u"\r\n", u"\r", u"\t", u"\u00A0", u"\u3000",
    u"\u0301", u"\u0308", u"e", u"\u00E9", u"e\u0301", u"\u00C5", u"A\u030A", u"\u212B",
    u"\U0001F1E8", u"\U0001F1F3", u"\U0001F1E8\U0001F1F3", u"\U0001F1FA\U0001F1F8",
    u"\U0001F468\u200D\U0001F469\u200D\U0001F467", u"\u200D", u"\U0001F44D\U0001F3FD",
    u"\U0001F44D", u"\u2764\uFE0F", u"\u1100", u"\u1161", u"\u11A8", u"\uAC00", u"\uAC01",
    u"中", u"文", u"字", u"`", u"\u0915\u094D\u0937",
};

class EditGenerator {
public:
    explicit EditGenerator(unsigned seed) : random_(seed) {}

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    std::u16string pieces(size_t maxCount) {
        std::u16string out;
        const size_t count = 1 + below(maxCount);
        for (size_t i = 0; i < count; ++i) out += kPieces[below(kPieces.size())];
        return out;
    }

    // A position that never splits a surrogate pair (readings never do).
    size_t position(const std::u16string& text) {
        size_t at = below(text.size() + 1);
        if (at > 0 && at < text.size() && (text[at] & 0xFC00) == 0xDC00) --at;
        return at;
    }

    // Edits at both ends more often than uniform positions would give.
    size_t biasedPosition(const std::u16string& text) {
        const size_t pick = below(4);
        if (pick == 0) return 0;
        if (pick == 1) return text.size();
        return position(text);
    }

    std::u16string normalized(const std::u16string& text, bool composed) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = composed ? icu::Normalizer2::getNFCInstance(status)
                                             : icu::Normalizer2::getNFDInstance(status);
        icu::UnicodeString out = n->normalize(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())), status);
        return {out.getBuffer(), static_cast<size_t>(out.length())};
    }

    std::mt19937 random_;
};

struct Reading {
    std::u16string text;
    std::u16string inserted;
};

Reading nextReading(EditGenerator& g, const std::u16string& text) {
    switch (g.below(10)) {
        case 0: {  // delete a range
            size_t a = g.position(text), b = g.position(text);
            if (a > b) std::swap(a, b);
            return {text.substr(0, a) + text.substr(b), u""};
        }
        case 1: {  // replace a range
            size_t a = g.position(text), b = g.position(text);
            if (a > b) std::swap(a, b);
            std::u16string piece = g.pieces(3);
            return {text.substr(0, a) + piece + text.substr(b), piece};
        }
        case 2: return {g.normalized(text, g.chance(0.5)), u""};
        case 3: return {std::u16string(g.chance(0.5) ? u"" : u" \n"), u""};
        case 4: return {text, u""};
        default: {  // insert
            const size_t at = g.biasedPosition(text);
            std::u16string piece = g.pieces(4);
            return {text.substr(0, at) + piece + text.substr(at), piece};
        }
    }
}

// Random identifiers differ between the two; pair them by first appearance.
class IdentifierPairing {
public:
    bool same(const Uuid& fast, const Uuid& reference) {
        auto [it, inserted] = pairs_.emplace(fast, reference);
        return it->second == reference;
    }

private:
    std::map<Uuid, Uuid> pairs_;
};

void expectSameMutations(const std::vector<RecordMutation>& fast,
                         const std::vector<RecordMutation>& reference, IdentifierPairing& ids,
                         const std::string& context) {
    ASSERT_EQ(fast.size(), reference.size()) << context;
    for (size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(fast[i].isUpsert(), reference[i].isUpsert()) << context;
        ASSERT_TRUE(ids.same(fast[i].id(), reference[i].id())) << context;
        if (!fast[i].isUpsert()) continue;
        InputRecord a = fast[i].record();
        a.id = reference[i].record().id;
        ASSERT_EQ(a, reference[i].record()) << context << " text " << a.text() << " vs "
                                            << reference[i].record().text();
    }
}

TEST(AssemblerDifferential, WindowedDiffMatchesReferenceOnRandomEdits) {
    constexpr int kSequences = 300;
    constexpr int kSteps = 80;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        EditGenerator g(static_cast<unsigned>(sequence) * 7919u + 17u);
        std::u16string text = g.chance(0.3) ? u"" : g.pieces(12);
        const AppIdentity app{"Editor", "x.editor"};
        Instant now = 700000000.0 + static_cast<double>(g.below(86400));
        SegmentAssembler fast(app, text, now, "Asia/Shanghai");
        ReferenceAssembler reference(app, text, now, "Asia/Shanghai");
        IdentifierPairing ids;

        for (int step = 0; step < kSteps; ++step) {
            const std::string context =
                "sequence " + std::to_string(sequence) + " step " + std::to_string(step);
            now += g.chance(0.05) ? 31.0 : (g.chance(0.02) ? 30.0 : 0.5 + static_cast<double>(g.below(5)));
            if (g.chance(0.04)) {
                expectSameMutations(fast.finish(now), reference.finish(now), ids, context + " finish");
                continue;
            }
            if (g.chance(0.04)) {
                expectSameMutations(fast.idle(now), reference.idle(now), ids, context + " idle");
                continue;
            }
            Reading reading = nextReading(g, text);
            const bool composing = g.chance(0.05);
            const bool pasteIntent = g.chance(0.25);
            std::optional<std::u16string> pasteText;
            if (pasteIntent && g.chance(0.7)) pasteText = g.chance(0.7) ? reading.inserted : g.pieces(2);
            auto fastResult = fast.observe(reading.text, now, pasteText, pasteIntent, composing);
            auto referenceResult = reference.observe(reading.text, now, pasteText, pasteIntent, composing);
            expectSameMutations(fastResult, referenceResult, ids, context);
            if (!composing) text = fast.text();
            ASSERT_EQ(fast.characterOrigins(), reference.origins()) << context;
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace brantle
