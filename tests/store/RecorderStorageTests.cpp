#include <gtest/gtest.h>

#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Store/RecorderStorage.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

using testing::recordOn;
using testing::TemporaryFolder;
using testing::writeFile;

class RecorderStorageTest : public ::testing::Test {
protected:
    RecorderStorageTest() { loop.setSettleHook([this] { storage->waitUntilIdle(); }); }

    // Runs until the worker is idle and its completions were delivered.
    void settle() { loop.advanceBy(0); }

    TemporaryFolder folder;
    ManualMainLoop loop{0.0};
    std::unique_ptr<RecorderStorage> storage = std::make_unique<RecorderStorage>(folder.path() / "data", loop);
};

TEST_F(RecorderStorageTest, SaveBeforeLoadReportsTheStoreIsNotOpen) {
    std::optional<RecorderStorage::SaveOutcome> outcome;
    storage->save({RecordMutation::upsert(recordOn("2024-05-01", 1, "x"))},
                  [&](RecorderStorage::SaveOutcome result) { outcome = std::move(result); });
    EXPECT_FALSE(outcome) << "completions arrive through the loop, never synchronously";
    settle();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->snapshot);
    EXPECT_EQ(outcome->error, "记录文件尚未打开。");
}

TEST_F(RecorderStorageTest, LoadThenSaveHandsBackSnapshots) {
    std::optional<Expected<RecorderStorage::Snapshot, std::string>> loaded;
    storage->load([&](auto result) { loaded.emplace(std::move(result)); });
    settle();
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_TRUE((*loaded)->records.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "data" / "Daily"));

    const InputRecord record = recordOn("2024-05-01", 1, "saved");
    std::optional<RecorderStorage::SaveOutcome> saved;
    storage->save({RecordMutation::upsert(record)}, [&](auto result) { saved = std::move(result); });
    settle();
    ASSERT_TRUE(saved && saved->snapshot);
    EXPECT_FALSE(saved->error);
    ASSERT_EQ(saved->snapshot->records.size(), 1u);
    EXPECT_EQ(saved->snapshot->records[0], record);

    // A later load rereads the same store and sees a file damaged meanwhile.
    writeFile(folder.path() / "data" / "Daily" / "2024-05-02.md", "damaged");
    loaded.reset();
    storage->load([&](auto result) { loaded.emplace(std::move(result)); });
    settle();
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->unreadableFiles, std::vector<std::string>{"2024-05-02.md"});
    EXPECT_EQ((*loaded)->records.size(), 1u);
}

TEST_F(RecorderStorageTest, FailedOpenIsPassedOnAndNoStoreIsKept) {
    writeFile(folder.path() / "data", "a file where the folder should be");
    std::optional<Expected<RecorderStorage::Snapshot, std::string>> loaded;
    storage->load([&](auto result) { loaded.emplace(std::move(result)); });
    settle();
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(*loaded);
    EXPECT_FALSE(loaded->error().empty());

    std::optional<RecorderStorage::SaveOutcome> saved;
    storage->save({}, [&](auto result) { saved = std::move(result); });
    settle();
    EXPECT_EQ(saved->error, "记录文件尚未打开。");
}

TEST_F(RecorderStorageTest, SaveFailureStillCarriesTheSnapshot) {
    storage->load([](auto) {});
    settle();
    InputRecord bad = recordOn("2024-05-01", 1, "x");
    bad.day = "01.05.2024";
    std::optional<RecorderStorage::SaveOutcome> saved;
    storage->save({RecordMutation::upsert(bad)}, [&](auto result) { saved = std::move(result); });
    settle();
    ASSERT_TRUE(saved && saved->snapshot);
    EXPECT_EQ(saved->error, "记录日期必须是 YYYY-MM-DD。");
    EXPECT_TRUE(saved->snapshot->records.empty());
}

}  // namespace
}  // namespace brantle
