// The store saves in proportion to the days a batch touches and trusts a day file it wrote
// itself while the file is unchanged. Both shortcuts must give exactly what the plain way gives:
// the same files, the same records in the same order, the same errors, also when the files are
// changed behind the store's back.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "Core/RecordExport.h"
#include "Platform/Store/RecordStore.h"
#include "ReferenceRecordStore.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::recordOn;
using testing::ReferenceRecordStore;
using testing::TemporaryFolder;
using testing::writeFile;

const std::vector<std::string> kDays = {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-04"};

std::map<std::string, std::string> filesOf(const fs::path& daily) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(daily)) {
        files[entry.path().filename().string()] = fs::is_regular_file(entry.symlink_status()) ? readFile(entry.path()) : "(other)";
    }
    return files;
}

// Replaces a file with a new one, as editors do.
void replaceByRename(const fs::path& file, const std::string& text) {
    writeFile(file.string() + ".new", text);
    fs::rename(file.string() + ".new", file);
}

class StoreDifferential {
public:
    // With `longDays`, each day starts with a record of 100 KB that no batch changes, so that
    // saves rewrite only the end of the day where the file lies.
    StoreDifferential(unsigned seed, bool longDays) : random_(seed), later_(longDays ? 1 : 0) {
        fs::create_directories(plainFolder_.path() / "Daily");
        plain_.emplace(plainFolder_.path());
        EXPECT_TRUE(plain_->reload());
        store_ = std::move(RecordStore::open(folder_.path()).value());
        if (!longDays) return;
        std::vector<RecordMutation> starts;
        for (const std::string& day : kDays) starts.push_back(RecordMutation::upsert(recordOn(day, 0, std::string(100'000, 'l'))));
        EXPECT_TRUE(plain_->apply(starts));
        EXPECT_TRUE(store_->apply(starts));
    }

    void step(int index) {
        const int kind = pick(0, 9);
        if (kind <= 5) {
            applyBatch();
        } else if (kind <= 8) {
            editBehindTheStoresBack();
        } else {
            reload();
        }
        compare(index);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    const std::string& anyDay() { return kDays[static_cast<size_t>(pick(0, static_cast<int>(kDays.size()) - 1))]; }

    // A record already stored, or a fresh one.
    InputRecord someRecord() {
        if (!known_.empty() && pick(0, 3) > 0) {
            auto it = known_.begin();
            std::advance(it, pick(0, static_cast<int>(known_.size()) - 1));
            return it->second;
        }
        InputRecord record = recordOn(anyDay(), later_ + pick(0, 5) * 600.0, "new " + std::to_string(++counter_));
        record.isFinal = pick(0, 1) == 1;
        return record;
    }

    void applyBatch() {
        std::vector<RecordMutation> batch;
        for (int i = 0, count = pick(1, 4); i < count; ++i) {
            InputRecord record = someRecord();
            switch (pick(0, 5)) {
                case 0:
                    batch.push_back(RecordMutation::remove(record.id));
                    continue;
                case 1: {  // moves to another day
                    const std::string day = anyDay();
                    InputRecord moved = recordOn(day, later_ + pick(0, 5) * 600.0, record.text());
                    moved.id = record.id;
                    record = moved;
                    break;
                }
                case 2: record.runs.push_back({" and AKIA3CGA4O2XCSOHDM", TextOrigin::paste}); break;
                default: record.runs[0].text += " more " + std::to_string(++counter_);
            }
            known_[record.id] = record;
            batch.push_back(RecordMutation::upsert(record));
        }
        for (const RecordMutation& mutation : batch) {
            if (mutation.isDelete()) known_.erase(mutation.id());
        }
        auto expected = plain_->apply(batch);
        auto actual = store_->apply(batch);
        ASSERT_EQ(static_cast<bool>(actual), static_cast<bool>(expected)) << (expected ? "" : expected.error().message);
        if (!expected) {
            EXPECT_EQ(actual.error().message, expected.error().message);
        }
    }

    // The same change to a day file of both folders.
    void editBehindTheStoresBack() {
        const std::string name = anyDay() + ".md";
        const fs::path mine = folder_.path() / "Daily" / name;
        const fs::path theirs = plainFolder_.path() / "Daily" / name;
        const int kind = pick(0, 4);
        if (!fs::exists(mine) && kind != 4) return;
        const std::string text = fs::exists(mine) ? readFile(mine) : "";
        auto parsed = RecordExport::records(text);
        switch (kind) {
            case 0:  // a record removed by hand, in a new file
                if (parsed && !parsed->empty()) {
                    parsed->erase(parsed->begin());
                    const std::string edited = RecordExport::markdown(*parsed, "输入记录 · " + name.substr(0, 10));
                    replaceByRename(mine, edited);
                    replaceByRename(theirs, edited);
                }
                break;
            case 1:  // a text changed in place: same file, another size
                if (parsed && !parsed->empty()) {
                    (*parsed)[0].runs[0].text += " edited";
                    const std::string edited = RecordExport::markdown(*parsed, "输入记录 · " + name.substr(0, 10));
                    writeFile(mine, edited);
                    writeFile(theirs, edited);
                }
                break;
            case 2:  // damaged
                writeFile(mine, text + "stray words\n");
                writeFile(theirs, text + "stray words\n");
                break;
            case 3:  // deleted
                fs::remove(mine);
                fs::remove(theirs);
                break;
            case 4: {  // a record of another day copied in: a duplicate identifier
                if (known_.empty()) break;
                InputRecord copy = known_.begin()->second;
                copy.day = name.substr(0, 10);
                const std::string edited = RecordExport::markdown({copy}, "输入记录 · " + copy.day);
                replaceByRename(mine, edited);
                replaceByRename(theirs, edited);
                break;
            }
        }
    }

    void reload() {
        auto expected = plain_->reload();
        auto actual = store_->reload();
        ASSERT_EQ(static_cast<bool>(actual), static_cast<bool>(expected));
        EXPECT_EQ(store_->unreadableFiles(), plain_->unreadableFiles());
    }

    void compare(int index) {
        ASSERT_EQ(store_->records().size(), plain_->records().size()) << "step " << index;
        for (size_t i = 0; i < store_->records().size(); ++i) {
            ASSERT_EQ(store_->records()[i], plain_->records()[i]) << "step " << index << ", record " << i;
        }
        ASSERT_EQ(filesOf(folder_.path() / "Daily"), filesOf(plainFolder_.path() / "Daily")) << "step " << index;
    }

    std::mt19937 random_;
    double later_;  // seconds after midnight the batches' records start at the earliest
    TemporaryFolder folder_;
    TemporaryFolder plainFolder_;
    std::optional<RecordStore> store_;
    std::optional<ReferenceRecordStore> plain_;
    std::map<Uuid, InputRecord> known_;
    int counter_ = 0;
};

TEST(StoreDifferential, SavesGiveWhatThePlainWayGives) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        const bool longDays = seed > 12;
        SCOPED_TRACE("seed " + std::to_string(seed) + (longDays ? ", long days" : ""));
        StoreDifferential run(seed, longDays);
        for (int step = 0; step < 150; ++step) {
            run.step(step);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace brantle
