// A record list kept in shared stretches must behave exactly as the plain vector of its records,
// through any sequence of changes, while sharing what a change did not reach.
#include <gtest/gtest.h>

#include <random>

#include "Core/RecordList.h"

namespace brantle {
namespace {

using Items = RecordList::Items;

RecordList::Item newRecord(int number) {
    return std::make_shared<const InputRecord>(InputRecord::make(Uuid::random(), number, std::nullopt, "2024-05-01", "UTC",
                                                                 AppIdentity{"Editor", "x.editor"},
                                                                 {TextRun{std::to_string(number), TextOrigin::input}}, true));
}

// What a plain vector gives for the comparisons the list answers.
SharedEnds plainSharedEnds(const Items& old, const Items& now) {
    const size_t common = std::min(old.size(), now.size());
    SharedEnds ends;
    while (ends.prefix < common && old[ends.prefix] == now[ends.prefix]) ++ends.prefix;
    while (ends.suffix < common - ends.prefix && old[old.size() - 1 - ends.suffix] == now[now.size() - 1 - ends.suffix]) {
        ++ends.suffix;
    }
    return ends;
}

void expectHolds(const RecordList& list, const Items& plain, const std::string& step) {
    ASSERT_EQ(list.size(), plain.size()) << step;
    size_t index = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++index) {
        ASSERT_EQ(it.item(), plain[index]) << step << ", record " << index;
    }
    ASSERT_EQ(index, plain.size()) << step;
    std::mt19937 random(static_cast<unsigned>(plain.size()));
    for (int probe = 0; probe < 20 && !plain.empty(); ++probe) {
        const size_t at = std::uniform_int_distribution<size_t>(0, plain.size() - 1)(random);
        ASSERT_EQ(list.item(at), plain[at]) << step;
        ASSERT_EQ(&list[at], plain[at].get()) << step;
        const auto it = list.begin() + static_cast<std::ptrdiff_t>(at);
        ASSERT_EQ(it - list.begin(), static_cast<std::ptrdiff_t>(at)) << step;
        ASSERT_EQ(&*it, plain[at].get()) << step;
        ASSERT_EQ(&it[0], plain[at].get()) << step;
        ASSERT_EQ(list.end() - it, static_cast<std::ptrdiff_t>(plain.size() - at)) << step;
        auto back = list.end();
        --back;
        ASSERT_EQ(&*back, plain.back().get()) << step;
    }
}

// Insertions, deletions and replacements anywhere (at the ends and in the middle, a few records
// or many), each compared with the same change to a plain vector: the records, iterating,
// indexing, iterator arithmetic, the shared ends and equality.
TEST(RecordList, ChangesGiveWhatAPlainVectorGives) {
    std::mt19937 random(7);
    const auto pick = [&](size_t low, size_t high) { return std::uniform_int_distribution<size_t>(low, high)(random); };
    int numbers = 0;
    Items plain;
    for (int n = 0; n < 3000; ++n) plain.push_back(newRecord(numbers++));
    RecordList list(plain);
    expectHolds(list, plain, "built");
    for (int step = 0; step < 400; ++step) {
        const std::string name = "step " + std::to_string(step);
        const size_t first = pick(0, plain.size());
        const size_t kind = pick(0, 9);
        const size_t removed = kind == 0 ? pick(0, plain.size() - first) : pick(0, std::min<size_t>(3, plain.size() - first));
        Items replacement;
        for (size_t n = 0, count = kind == 1 ? pick(0, 1500) : pick(0, 3); n < count; ++n) replacement.push_back(newRecord(numbers++));
        if (kind == 2 && first < plain.size()) replacement.push_back(plain[first]);  // a record kept among new ones

        Items next(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(first));
        next.insert(next.end(), replacement.begin(), replacement.end());
        next.insert(next.end(), plain.begin() + static_cast<std::ptrdiff_t>(first + removed), plain.end());
        const RecordList changed = list.replacing(first, first + removed, replacement);
        expectHolds(changed, next, name);
        expectHolds(list, plain, name + ", the list before");

        const SharedEnds ends = sharedEnds(list, changed);
        const SharedEnds expected = plainSharedEnds(plain, next);
        EXPECT_EQ(ends.prefix, expected.prefix) << name;
        EXPECT_EQ(ends.suffix, expected.suffix) << name;
        EXPECT_EQ(list == changed, plain.size() == next.size() && std::equal(plain.begin(), plain.end(), next.begin(),
                                                                            [](const auto& a, const auto& b) { return *a == *b; }))
            << name;
        EXPECT_TRUE(changed == RecordList(next)) << name;
        Items copies;  // other objects, the same records
        for (const auto& item : next) copies.push_back(std::make_shared<const InputRecord>(*item));
        EXPECT_TRUE(changed == RecordList(copies)) << name;
        plain = std::move(next);
        list = changed;
        if (plain.size() > 20'000) {
            plain.resize(1000);
            list = RecordList(plain);
        }
    }
    EXPECT_TRUE(RecordList().replacing(0, 0, {}).empty());
    EXPECT_TRUE(list.replacing(0, list.size(), {}).empty());
}

}  // namespace
}  // namespace brantle
