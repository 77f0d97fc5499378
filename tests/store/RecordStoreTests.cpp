#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Core/RecordExport.h"
#include "Platform/Store/RecordStore.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::recordOn;
using testing::TemporaryFolder;
using testing::writeFile;

constexpr const char* kDuplicateMessage = "每日 Markdown 中出现重复的记录 ID，请保留原文件并修复后重试。";

unsigned permissionsOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

std::string dailyText(const std::vector<InputRecord>& records, const std::string& day) {
    return RecordExport::markdown(records, "输入记录 · " + day);
}

class RecordStoreTest : public ::testing::Test {
protected:
    RecordStore open() {
        auto store = RecordStore::open(folder.path());
        if (!store) throw std::runtime_error(store.error().message);
        return std::move(store).value();
    }
    fs::path daily(const std::string& name) const { return folder.path() / "Daily" / name; }

    TemporaryFolder folder;
};

TEST_F(RecordStoreTest, FreshFolderIsCreatedPrivateAndEmpty) {
    RecordStore store = open();
    EXPECT_TRUE(fs::is_directory(folder.path() / "Daily"));
    EXPECT_EQ(permissionsOf(folder.path() / "Daily"), 0700u);
    EXPECT_TRUE(store.records().empty());
    EXPECT_TRUE(store.unreadableFiles().empty());

    // An existing folder gets its permissions tightened again.
    fs::permissions(folder.path() / "Daily", fs::perms::all);
    open();
    EXPECT_EQ(permissionsOf(folder.path() / "Daily"), 0700u);
}

TEST_F(RecordStoreTest, UpsertWritesTheDayFilePrivately) {
    RecordStore store = open();
    const InputRecord record = recordOn("2024-05-01", 3600, "hello");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(record)}));
    EXPECT_EQ(readFile(daily("2024-05-01.md")), dailyText({record}, "2024-05-01"));
    EXPECT_EQ(permissionsOf(daily("2024-05-01.md")), 0600u);
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0], record);
    // Nothing but the day file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "Daily"), fs::directory_iterator()), 1);
}

TEST_F(RecordStoreTest, CredentialsAreMaskedOnWriteAndInMemory) {
    RecordStore store = open();
    const InputRecord record = recordOn("2024-05-01", 60, "key AKIAIOSFODNN7EXAMPLE here");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(record)}));
    EXPECT_EQ(store.records()[0].text(), "key [已隐藏密钥] here");
    EXPECT_EQ(readFile(daily("2024-05-01.md")).find("AKIA"), std::string::npos);
}

TEST_F(RecordStoreTest, DeletingTheLastRecordRemovesTheFileAndUnknownIdsWriteNothing) {
    RecordStore store = open();
    const InputRecord record = recordOn("2024-05-01", 60, "only");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(record)}));
    const ino_t before = inodeOf(daily("2024-05-01.md"));
    ASSERT_TRUE(store.deleteRecords({Uuid::random()}));
    EXPECT_EQ(inodeOf(daily("2024-05-01.md")), before);

    ASSERT_TRUE(store.deleteRecords({record.id}));
    EXPECT_FALSE(fs::exists(daily("2024-05-01.md")));
    EXPECT_TRUE(store.records().empty());
}

TEST_F(RecordStoreTest, RecordMovingToAnotherDayRewritesBothDays) {
    RecordStore store = open();
    const InputRecord moving = recordOn("2024-05-01", 60, "moving");
    const InputRecord staying = recordOn("2024-05-01", 120, "staying");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(moving), RecordMutation::upsert(staying)}));

    InputRecord moved = recordOn("2024-05-02", 60, "moved");
    moved.id = moving.id;
    ASSERT_TRUE(store.apply({RecordMutation::upsert(moved)}));
    EXPECT_EQ(readFile(daily("2024-05-01.md")), dailyText({staying}, "2024-05-01"));
    EXPECT_EQ(readFile(daily("2024-05-02.md")), dailyText({moved}, "2024-05-02"));
    ASSERT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.records()[0], staying);
    EXPECT_EQ(store.records()[1], moved);

    // Moving the last record away removes the old day's file.
    InputRecord movedToo = staying;
    movedToo.day = "2024-05-03";
    ASSERT_TRUE(store.apply({RecordMutation::upsert(movedToo)}));
    EXPECT_FALSE(fs::exists(daily("2024-05-01.md")));
}

TEST_F(RecordStoreTest, IdenticalUpsertLeavesTheFileUntouched) {
    RecordStore store = open();
    const InputRecord record = recordOn("2024-05-01", 60, "same");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(record)}));
    const ino_t before = inodeOf(daily("2024-05-01.md"));
    ASSERT_TRUE(store.apply({RecordMutation::upsert(record)}));
    EXPECT_EQ(inodeOf(daily("2024-05-01.md")), before);
}

// Overwrites the file in place with other bytes of the same length and, when asked, gives it
// back its modification time: a file that keeps its version.
void scribbleKeepingVersion(const fs::path& file, bool keepTime) {
    const auto modified = fs::last_write_time(file);
    writeFile(file, std::string(static_cast<size_t>(fs::file_size(file)), '#'));
    if (keepTime) fs::last_write_time(file, modified);
}

// A day as the store read it at start is not read again while its file keeps its version (the
// store saves it from memory, so the bytes changed behind it are written over), and is read
// again once the version changed (and then refused, as it is not a journal).
TEST_F(RecordStoreTest, ADayIsTrustedAsReadUntilItsFileChanges) {
    const InputRecord first = recordOn("2024-05-01", 60, "first");
    fs::create_directories(folder.path() / "Daily");
    writeFile(daily("2024-05-01.md"), dailyText({first}, "2024-05-01"));
    const InputRecord second = recordOn("2024-05-01", 90, "second");
    {
        RecordStore store = open();
        scribbleKeepingVersion(daily("2024-05-01.md"), true);
        ASSERT_TRUE(store.apply({RecordMutation::upsert(second)}));
        EXPECT_EQ(readFile(daily("2024-05-01.md")), dailyText({first, second}, "2024-05-01"));
    }
    {
        RecordStore store = open();
        scribbleKeepingVersion(daily("2024-05-01.md"), false);
        const std::string scribbled = readFile(daily("2024-05-01.md"));
        const auto refused = store.apply({RecordMutation::upsert(recordOn("2024-05-01", 120, "third"))});
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find("2024-05-01.md"), std::string::npos) << refused.error().message;
        EXPECT_EQ(readFile(daily("2024-05-01.md")), scribbled);
    }
}

TEST_F(RecordStoreTest, DiskIsTheSourceOfTruthForAffectedDays) {
    RecordStore store = open();
    const InputRecord first = recordOn("2024-05-01", 60, "first");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(first)}));
    // Another copy of the program added a record to the same day meanwhile.
    const InputRecord added = recordOn("2024-05-01", 30, "added elsewhere");
    writeFile(daily("2024-05-01.md"), dailyText({added, first}, "2024-05-01"));
    const InputRecord second = recordOn("2024-05-01", 90, "second");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(second)}));
    EXPECT_EQ(readFile(daily("2024-05-01.md")), dailyText({added, first, second}, "2024-05-01"));
    ASSERT_EQ(store.records().size(), 3u);
    EXPECT_EQ(store.records()[0], added);
}

TEST_F(RecordStoreTest, MalformedDayRejectsTheWholeBatch) {
    RecordStore store = open();
    InputRecord bad = recordOn("2024-05-01", 60, "bad");
    bad.day = "2024/05/01";
    auto outcome = store.apply({RecordMutation::upsert(recordOn("2024-05-02", 1, "fine")), RecordMutation::upsert(bad)});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "记录日期必须是 YYYY-MM-DD。");
    EXPECT_TRUE(store.records().empty());
    EXPECT_FALSE(fs::exists(daily("2024-05-02.md")));
}

// A file left out for an identifier it holds twice lends none of its identifiers to the files
// after it: a later record with one of them is read.
TEST_F(RecordStoreTest, AFileLeftOutForATwiceHeldIdentifierKeepsNoneOfItsIdentifiers) {
    const InputRecord first = recordOn("2024-05-01", 60, "first");
    const InputRecord second = recordOn("2024-05-01", 120, "second");
    InputRecord again = recordOn("2024-05-01", 180, "again");
    again.id = first.id;
    InputRecord later = recordOn("2024-05-02", 60, "later");
    later.id = second.id;
    fs::create_directories(folder.path() / "Daily");
    writeFile(daily("2024-05-01.md"), dailyText({first, second, again}, "2024-05-01"));
    writeFile(daily("2024-05-02.md"), dailyText({later}, "2024-05-02"));

    RecordStore store = open();
    EXPECT_EQ(store.unreadableFiles(), std::vector<std::string>{"2024-05-01.md"});
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0], later);
}

// Hand-damaged files: listed by reload with the reader's reason, never modified, and any batch
// that touches their day fails with the wrapped message.
TEST_F(RecordStoreTest, UnreadableFilesAreListedAndNeverTouched) {
    const InputRecord good = recordOn("2024-05-03", 60, "good");
    const InputRecord truncatedRecord = recordOn("2024-05-01", 60, "hello");
    const InputRecord otherDay = recordOn("2024-05-01", 60, "wrong file");
    std::string truncated = dailyText({truncatedRecord}, "2024-05-01");
    truncated.erase(truncated.find("hello"), 1);
    InputRecord sameIdentifier = recordOn("2024-05-04", 60, "copy");
    sameIdentifier.id = good.id;
    const std::string duplicate = dailyText({sameIdentifier}, "2024-05-04");

    struct Case {
        std::string file;
        std::string text;
        std::string day;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"2024-05-01.md", truncated, "2024-05-01", "第 15 行：正文长度与记录不符，文件可能被修改或截断。"},
        {"2024-05-02.md", dailyText({otherDay}, "2024-05-02"), "2024-05-02", "记录日期与文件名不一致。"},
        {"2024-05-04.md", duplicate, "2024-05-04", kDuplicateMessage},
        {"2024-05-05.md", std::string("# x\n\n\xFF\xFE\n"), "2024-05-05", ""},
    };
    fs::create_directories(folder.path() / "Daily");
    writeFile(daily("2024-05-03.md"), dailyText({good}, "2024-05-03"));
    for (const Case& c : cases) writeFile(daily(c.file), c.text);

    RecordStore store = open();
    EXPECT_EQ(store.unreadableFiles(),
              (std::vector<std::string>{"2024-05-01.md", "2024-05-02.md", "2024-05-04.md", "2024-05-05.md"}));
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0], good);

    auto scan = RecordStore::scanDailyFolder(folder.path() / "Daily");
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->unreadable.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].reason.empty()) {
            EXPECT_EQ(scan->unreadable[i].reason, cases[i].reason) << cases[i].file;
        }
    }
    EXPECT_FALSE(scan->unreadable[3].reason.empty());

    for (const Case& c : cases) {
        auto outcome = store.apply({RecordMutation::upsert(recordOn(c.day, 7200, "new"))});
        ASSERT_FALSE(outcome) << c.file;
        if (c.reason == kDuplicateMessage) {
            EXPECT_EQ(outcome.error().message, kDuplicateMessage);
        } else if (!c.reason.empty()) {
            EXPECT_EQ(outcome.error().message, RecordStore::unreadableFileMessage(c.file, c.reason));
        }
        EXPECT_EQ(readFile(daily(c.file)), c.text) << c.file;
    }
    EXPECT_EQ(store.records().size(), 1u);
}

TEST_F(RecordStoreTest, OnlyDailyFileNamesCount) {
    fs::create_directories(folder.path() / "Daily" / "2024-05-06.md");
    const std::string text = dailyText({recordOn("2024-05-01", 60, "x")}, "2024-05-01");
    for (const char* name : {"notes.md", "2024-05-01.txt", "2024-05-01.MD", "2024-5-01.md", "x2024-05-01.md"}) {
        writeFile(daily(name), text);
    }
    writeFile(daily("9999-99-99.md"), dailyText({}, "9999-99-99"));  // the date itself is not checked
    RecordStore store = open();
    EXPECT_TRUE(store.records().empty());
    // A folder named like a day is listed: saving that day would fail.
    EXPECT_EQ(store.unreadableFiles(), std::vector<std::string>{"2024-05-06.md"});
    EXPECT_TRUE(fs::is_directory(daily("2024-05-06.md")));
}

TEST_F(RecordStoreTest, RecordsAreSortedByStartAcrossDays) {
    RecordStore store = open();
    const InputRecord late = recordOn("2024-05-02", 10, "late");
    const InputRecord early = recordOn("2024-05-01", 10, "early");
    const InputRecord middle = recordOn("2024-05-01", 20, "middle");
    ASSERT_TRUE(store.apply({RecordMutation::upsert(late), RecordMutation::upsert(middle)}));
    ASSERT_TRUE(store.apply({RecordMutation::upsert(early)}));
    ASSERT_EQ(store.records().size(), 3u);
    EXPECT_EQ(store.records()[0].text(), "early");
    EXPECT_EQ(store.records()[1].text(), "middle");
    EXPECT_EQ(store.records()[2].text(), "late");
    ASSERT_TRUE(store.reload());
    EXPECT_EQ(store.records()[0].text(), "early");
}

}  // namespace
}  // namespace brantle
