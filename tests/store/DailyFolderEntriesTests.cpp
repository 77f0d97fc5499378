// What the daily folder may hold besides the store's own files: things named like a day that
// are not regular files, files left by an interrupted save, text that is not UTF-8.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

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

std::string dailyText(const std::string& day, const std::vector<InputRecord>& records) {
    return RecordExport::markdown(records, "输入记录 · " + day);
}

bool makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

struct OddEntry {
    const char* what;
    std::function<bool(const fs::path& file, const fs::path& elsewhere)> make;  // false: cannot here
    std::string reason;
};

const std::string kLinkReason = "这是一个符号链接，不是普通文件。";
const std::string kSpecialReason = "这不是普通文件（可能是管道、套接字或设备）。";

std::vector<OddEntry> oddEntries() {
    return {
        {"pipe", [](const fs::path& f, const fs::path&) { return ::mkfifo(f.c_str(), 0600) == 0; }, kSpecialReason},
        {"socket", [](const fs::path& f, const fs::path&) { return makeSocket(f); }, kSpecialReason},
        {"device", [](const fs::path& f, const fs::path&) { return ::mknod(f.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         kSpecialReason},
        {"folder", [](const fs::path& f, const fs::path&) { return fs::create_directory(f); },
         "这是一个文件夹，不是普通文件。"},
        {"link to a daily file elsewhere",
         [](const fs::path& f, const fs::path& elsewhere) {
             writeFile(elsewhere, dailyText("2024-05-01", {recordOn("2024-05-01", 30, "kept elsewhere")}));
             fs::create_symlink(elsewhere, f);
             return true;
         },
         kLinkReason},
        {"dangling link",
         [](const fs::path& f, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere, f);
             return true;
         },
         kLinkReason},
        {"link to a pipe",
         [](const fs::path& f, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere, f);
             return ::mkfifo(elsewhere.c_str(), 0600) == 0;
         },
         kLinkReason},
    };
}

// Nothing blocks on such an entry, it is listed with its reason, and a save of its day fails
// naming it and leaves it (and what it points to) exactly as it was.
TEST(DailyFolderEntries, EntriesThatAreNotRegularFilesAreListedAndNeverWritten) {
    for (const OddEntry& entry : oddEntries()) {
        TemporaryFolder folder;
        const fs::path daily = folder.path() / "Daily";
        fs::create_directories(daily);
        writeFile(daily / "2024-05-02.md", dailyText("2024-05-02", {recordOn("2024-05-02", 60, "fine")}));
        const fs::path file = daily / "2024-05-01.md";
        const fs::path elsewhere = folder.path() / "elsewhere.md";
        if (!entry.make(file, elsewhere)) continue;  // a device needs privileges
        const fs::file_status before = fs::symlink_status(file);
        const std::string elsewhereBefore = fs::exists(fs::symlink_status(elsewhere)) && fs::is_regular_file(elsewhere)
                                                ? readFile(elsewhere)
                                                : "";

        auto scan = RecordStore::scanDailyFolder(daily);
        ASSERT_TRUE(scan) << entry.what;
        ASSERT_EQ(scan->unreadable.size(), 1u) << entry.what;
        EXPECT_EQ(scan->unreadable[0].name, "2024-05-01.md") << entry.what;
        EXPECT_EQ(scan->unreadable[0].reason, entry.reason) << entry.what;
        EXPECT_EQ(scan->dailyFileCount, 2u) << entry.what;
        EXPECT_EQ(scan->records.size(), 1u) << entry.what;

        auto store = RecordStore::open(folder.path());
        ASSERT_TRUE(store) << entry.what;
        EXPECT_EQ(store->unreadableFiles(), std::vector<std::string>{"2024-05-01.md"}) << entry.what;
        auto saved = store->apply({RecordMutation::upsert(recordOn("2024-05-01", 90, "new"))});
        ASSERT_FALSE(saved) << entry.what;
        EXPECT_EQ(saved.error().message, RecordStore::unreadableFileMessage("2024-05-01.md", entry.reason)) << entry.what;
        EXPECT_EQ(fs::symlink_status(file).type(), before.type()) << entry.what;
        if (!elsewhereBefore.empty()) {
            EXPECT_EQ(readFile(elsewhere), elsewhereBefore) << entry.what;
        }
        if (fs::is_directory(fs::symlink_status(file))) {
            EXPECT_TRUE(fs::is_empty(file)) << entry.what;
        }
    }
}

TEST(DailyFolderEntries, TextThatIsNotUTF8IsRefusedNamingItsLine) {
    struct Case {
        std::string bytes;
        int line;
    };
    const std::string good = dailyText("2024-05-01", {recordOn("2024-05-01", 60, "ok")});
    const std::vector<Case> cases = {
        {"# \xFF", 1},
        {good.substr(0, good.find('\n', good.find('\n') + 1) + 1) + "\xC3(" + good.substr(good.find('\n', good.find('\n') + 1) + 1), 3},
        {good + "\xED\xA0\x80", static_cast<int>(std::count(good.begin(), good.end(), '\n')) + 1},  // a surrogate
        {good + "\xF0\x9F\x98", static_cast<int>(std::count(good.begin(), good.end(), '\n')) + 1},  // cut short
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        writeFile(folder.path() / "2024-05-01.md", c.bytes);
        auto scan = RecordStore::scanDailyFolder(folder.path());
        ASSERT_TRUE(scan);
        ASSERT_EQ(scan->unreadable.size(), 1u);
        EXPECT_EQ(scan->unreadable[0].reason, "第 " + std::to_string(c.line) + " 行：文本不是有效的 UTF-8 编码。");
    }
}

TEST(DailyFolderEntries, InterruptedSavesAreRemovedWhenTheStoreOpens) {
    TemporaryFolder folder;
    const fs::path daily = folder.path() / "Daily";
    fs::create_directories(daily);
    writeFile(daily / ".2024-05-01.md.a1B2c3", "a full copy of the day");
    writeFile(daily / ".2024-05-01.md.ZZZZZZ", "another");
    // Not of that pattern, or not a regular file: left alone.
    const std::vector<std::string> kept = {".2024-05-01.md.a1B2c", ".2024-05-01.md.a1B2c3d", ".2024-05-01.txt.a1B2c3",
                                           "notes.txt", ".2024-05-0x.md.a1B2c3", ".2024-05-02.md.a1-2c3"};
    for (const std::string& name : kept) writeFile(daily / name, "mine");
    fs::create_directory(daily / ".2024-05-03.md.abcdef");
    fs::create_symlink(folder.path() / "target", daily / ".2024-05-04.md.abcdef");
    writeFile(folder.path() / "target", "not to be touched");
    if (::geteuid() == 0) {
        writeFile(daily / ".2024-05-05.md.abcdef", "someone else's");
        ASSERT_EQ(::chown((daily / ".2024-05-05.md.abcdef").c_str(), 12345, 12345), 0);
    }

    ASSERT_TRUE(RecordStore::open(folder.path()));
    EXPECT_FALSE(fs::exists(daily / ".2024-05-01.md.a1B2c3"));
    EXPECT_FALSE(fs::exists(daily / ".2024-05-01.md.ZZZZZZ"));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(daily / name)) << name;
    EXPECT_TRUE(fs::is_directory(daily / ".2024-05-03.md.abcdef"));
    EXPECT_TRUE(fs::is_symlink(daily / ".2024-05-04.md.abcdef"));
    EXPECT_EQ(readFile(folder.path() / "target"), "not to be touched");
    if (::geteuid() == 0) {
        EXPECT_TRUE(fs::exists(daily / ".2024-05-05.md.abcdef"));
    }
}

TEST(DailyFolderEntries, FoldersAreTheUsersAloneAndALinkedFolderKeepsItsMode) {
    TemporaryFolder folder;
    const fs::path data = folder.path() / "share" / "Velloran";
    ASSERT_TRUE(RecordStore::open(data));
    for (const fs::path& made : {folder.path() / "share", data, data / "Daily"}) {
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
    }

    const fs::path target = folder.path() / "synced";
    fs::create_directory(target);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_directory(folder.path() / "linked");
    fs::create_directory_symlink(target, folder.path() / "linked" / "Daily");
    auto store = RecordStore::open(folder.path() / "linked");
    ASSERT_TRUE(store);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(store->apply({RecordMutation::upsert(recordOn("2024-05-01", 60, "through the link"))}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target / "2024-05-01.md")));
}

// Records with the same start time always come out in one order, so saving the same records
// again changes nothing on disk.
TEST(DailyFolderEntries, EqualStartTimesGiveOneFileAndAnIdenticalSaveWritesNothing) {
    TemporaryFolder folder;
    std::vector<InputRecord> records;
    for (int i = 0; i < 24; ++i) records.push_back(recordOn("2024-05-01", 60, "same start " + std::to_string(i)));
    std::mt19937 random(5);
    std::vector<RecordMutation> first;
    for (const InputRecord& record : records) first.push_back(RecordMutation::upsert(record));
    std::shuffle(first.begin(), first.end(), random);
    auto store = RecordStore::open(folder.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->apply(first));
    const fs::path file = folder.path() / "Daily" / "2024-05-01.md";
    const std::string written = readFile(file);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    for (size_t round = 0; round < 5; ++round) {
        std::vector<RecordMutation> again = first;
        std::shuffle(again.begin(), again.end(), random);
        again.erase(again.begin() + static_cast<std::ptrdiff_t>(1 + round * 5), again.end());
        ASSERT_TRUE(store->apply(again));
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten without a change";
    EXPECT_EQ(readFile(file), written);

    TemporaryFolder other;
    auto second = RecordStore::open(other.path());
    std::vector<RecordMutation> reversed(first.rbegin(), first.rend());
    ASSERT_TRUE(second->apply(reversed));
    EXPECT_EQ(readFile(other.path() / "Daily" / "2024-05-01.md"), written);
}

// Whatever the records hold, even bytes that are not UTF-8 from another program's names, the
// store writes a file that it reads back.
TEST(DailyFolderEntries, WhatIsWrittenAlwaysReadsBack) {
    const std::vector<std::string> pieces = {
        "a", " ", "\n", "中文", "😀", "\xFF", "\xC3", "\xED\xA0\x80", "\xF0\x9F\x98", "\x80", "x.\xFF",
        "-->", "```", "\r\n", std::string(1, '\0'), "\xEF\xBB\xBF", "\\", "\"", "<!--", "## "};
    std::mt19937 random(21);
    auto text = [&](int most) {
        std::string out;
        const int count = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < count; ++i) out += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        return out;
    };
    TemporaryFolder folder;
    auto store = RecordStore::open(folder.path());
    ASSERT_TRUE(store);
    for (int round = 0; round < 60; ++round) {
        InputRecord record = recordOn("2024-05-01", 60 + round, "");
        record.app = {text(4), text(3)};
        record.timeZoneID = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? text(2) : "UTC";
        record.isFinal = round % 2 == 0;
        record.runs.clear();
        for (int run = 0, runs = std::uniform_int_distribution<int>(1, 3)(random); run < runs; ++run) {
            record.runs.push_back({text(6), static_cast<TextOrigin>(run % 3)});
        }
        ASSERT_TRUE(store->apply({RecordMutation::upsert(record)})) << round;
        auto reread = RecordStore::open(folder.path());
        ASSERT_TRUE(reread);
        ASSERT_TRUE(reread->unreadableFiles().empty()) << "round " << round;
        ASSERT_EQ(reread->records().size(), store->records().size());
        for (size_t i = 0; i < store->records().size(); ++i) {
            EXPECT_EQ(reread->records()[i], store->records()[i]) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace brantle
