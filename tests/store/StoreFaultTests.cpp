// Failures of the disk made real: a file-size limit makes writes fail in a child process, a
// child that saves in a loop is killed at random moments, a small disk fills up, and looking up
// a file or writing at an offset fails as on a failing disk (the store's lstat and pwrite calls
// go through wrappers, see CMakeLists.txt).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "Core/RecordExport.h"
#include "Platform/Store/RecordStore.h"
#include "StoreTestSupport.h"

// The path whose lstat fails with EIO; empty for none.
std::string gFailingLookup;

extern "C" int __real_lstat(const char* path, struct stat* info);
extern "C" int __wrap_lstat(const char* path, struct stat* info) {
    if (!gFailingLookup.empty() && gFailingLookup == path) {
        errno = EIO;
        return -1;
    }
    return __real_lstat(path, info);
}

// When set, the next write at an offset stops halfway and fails with EIO, as a failing disk
// may in the middle of rewriting a file's end.
bool gFailingWriteAt = false;

extern "C" ssize_t __real_pwrite(int fd, const void* bytes, size_t count, off_t offset);
extern "C" ssize_t __wrap_pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    if (gFailingWriteAt) {
        gFailingWriteAt = false;
        (void)__real_pwrite(fd, bytes, count / 2, offset);
        errno = EIO;
        return -1;
    }
    return __real_pwrite(fd, bytes, count, offset);
}

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::recordOn;
using testing::TemporaryFolder;
using testing::writeFile;

// Runs `body` in a child process and returns what it wrote to the pipe; the body reports
// findings as lines, so the parent can assert on them with GoogleTest.
std::string runInChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string report = body();
        const ssize_t ignored = ::write(pipeEnds[1], report.data(), report.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return report;
}

void setFileSizeLimit(rlim_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(StoreFaults, WriteFailureKeepsTheFileAndLaterWritesSucceed) {
    TemporaryFolder folder;
    const InputRecord small = recordOn("2024-05-01", 60, "small");
    const InputRecord smallNextDay = recordOn("2024-05-01", 120, "second");
    const InputRecord big = recordOn("2024-05-02", 60, std::string(200'000, 'x'));
    {
        auto store = RecordStore::open(folder.path());
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->apply({RecordMutation::upsert(small)}));
    }
    const fs::path day1 = folder.path() / "Daily" / "2024-05-01.md";
    const std::string day1Before = readFile(day1);

    const std::string report = runInChild([&] {
        std::string lines;
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        auto store = RecordStore::open(folder.path());
        setFileSizeLimit(100'000);
        // Day 1 is written first and succeeds; day 2 is too large and fails.
        auto failed = store->apply({RecordMutation::upsert(smallNextDay), RecordMutation::upsert(big)});
        lines += "failed=" + std::to_string(!failed) + "\n";
        if (!failed) lines += "error=" + failed.error().message + "\n";
        lines += "records=" + std::to_string(store->records().size()) + "\n";
        lines += "day2exists=" + std::to_string(fs::exists(folder.path() / "Daily" / "2024-05-02.md")) + "\n";
        // Memory holds what the files hold, also after a change to a day written before fails.
        lines += "mirrors=" + std::to_string(store->records() == RecordStore::open(folder.path())->records()) + "\n";
        InputRecord grown = smallNextDay;
        grown.runs[0].text = std::string(200'000, 'y');
        lines += "grownFailed=" + std::to_string(!store->apply({RecordMutation::upsert(grown)})) + "\n";
        lines += "mirrors=" + std::to_string(store->records() == RecordStore::open(folder.path())->records()) + "\n";
        setFileSizeLimit(RLIM_INFINITY);
        auto retried = store->apply({RecordMutation::upsert(big)});
        lines += "retried=" + std::to_string(static_cast<bool>(retried)) + "\n";
        lines += "records=" + std::to_string(store->records().size()) + "\n";
        // The day whose change failed is written again from what memory holds of it.
        (void)store->apply({RecordMutation::upsert(recordOn("2024-05-01", 180, "third"))});
        lines += "mirrors=" + std::to_string(store->records() == RecordStore::open(folder.path())->records()) + "\n";
        return lines;
    });
    EXPECT_EQ(report,
              "failed=1\nerror=2024-05-02.md：File too large\nrecords=2\nday2exists=0\nmirrors=1\ngrownFailed=1\nmirrors=1\n"
              "retried=1\nrecords=3\nmirrors=1\n");
    EXPECT_NE(readFile(day1), day1Before);  // the earlier day was written before the failure
    auto reread = RecordStore::open(folder.path());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->records().size(), 4u);
    EXPECT_TRUE(reread->unreadableFiles().empty());
    // No temporary file is left behind by the failed write.
    for (const auto& entry : fs::directory_iterator(folder.path() / "Daily")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// A day whose file cannot even be looked up is not known to be absent: writing it from the
// batch alone would drop the records it holds.
TEST(StoreFaults, ADayThatCannotBeLookedUpIsNotWritten) {
    TemporaryFolder folder;
    auto store = RecordStore::open(folder.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->apply({RecordMutation::upsert(recordOn("2024-05-01", 60, "already there"))}));
    const fs::path day = folder.path() / "Daily" / "2024-05-01.md";
    const std::string before = readFile(day);

    gFailingLookup = day.string();
    auto failed = store->apply({RecordMutation::upsert(recordOn("2024-05-01", 120, "new"))});
    gFailingLookup.clear();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "2024-05-01.md：Input/output error");
    EXPECT_EQ(readFile(day), before);

    ASSERT_TRUE(store->apply({RecordMutation::upsert(recordOn("2024-05-01", 120, "new"))}));
    auto reread = RecordStore::open(folder.path());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->records().size(), 2u);
}

// Saves in a loop in a child killed at random moments: every file must then be whole, old or
// new. With `steady` records, which never change, beside the one that does, each save rewrites
// only the day's end where it lies; without, each replaces the whole file.
void killSavesAtRandom(size_t steady) {
    TemporaryFolder folder;
    InputRecord a = recordOn("2024-05-01", 60, "version 0");
    InputRecord b = recordOn("2024-05-02", 60, "version 0");
    std::vector<RecordMutation> first = {RecordMutation::upsert(a), RecordMutation::upsert(b)};
    for (size_t index = 0; index < steady; ++index) {
        for (const char* day : {"2024-05-01", "2024-05-02"}) {
            first.push_back(RecordMutation::upsert(recordOn(day, 10, "steady " + std::string(1000, 's'))));
        }
    }
    {
        auto store = RecordStore::open(folder.path());
        ASSERT_TRUE(store->apply(first));
    }
    const size_t records = first.size();
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto store = RecordStore::open(folder.path());
            for (int version = 1;; ++version) {
                // Padding makes each write long enough to be cut in the middle.
                InputRecord nextA = a, nextB = b;
                nextA.runs[0].text = "version " + std::to_string(version) + std::string(static_cast<size_t>(version % 7) * 20'000, '.');
                nextB.runs[0].text = nextA.runs[0].text;
                if (!store->apply({RecordMutation::upsert(nextA), RecordMutation::upsert(nextB)})) ::_exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30'000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own in round " << round;

        auto store = RecordStore::open(folder.path());
        ASSERT_TRUE(store) << round;
        ASSERT_TRUE(store->unreadableFiles().empty()) << "round " << round;
        ASSERT_EQ(store->records().size(), records) << round;
        for (const InputRecord& record : store->records()) {
            if (record.text().rfind("steady ", 0) == 0) continue;
            ASSERT_EQ(record.text().rfind("version ", 0), 0u) << round;
            const int version = std::stoi(record.text().substr(8));
            EXPECT_EQ(record.text().size(), 8 + std::to_string(version).size() + static_cast<size_t>(version % 7) * 20'000)
                << round;
        }
        for (const auto& entry : fs::directory_iterator(folder.path() / "Daily")) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind in round " << round << ": " << entry.path();
        }
    }
}

TEST(StoreFaults, KilledMidSaveLeavesEveryFileOldOrNew) { killSavesAtRandom(0); }
TEST(StoreFaults, KilledWhileRewritingADaysEndLeavesItOldOrNew) { killSavesAtRandom(150); }

// A rewrite of a day's end that fails halfway leaves its journal: the day is completed from it
// before it is next read or written, so nothing typed is lost and the day stays readable.
TEST(StoreFaults, ARewriteThatFailsHalfwayIsCompletedBeforeTheDayIsUsedAgain) {
    for (const bool byReload : {false, true}) {
        SCOPED_TRACE(byReload ? "then the folder is read again" : "then the day is saved again");
        TemporaryFolder folder;
        auto store = RecordStore::open(folder.path());
        ASSERT_TRUE(store);
        std::vector<RecordMutation> day;
        for (int index = 0; index < 100; ++index) {
            day.push_back(RecordMutation::upsert(recordOn("2024-05-01", 60 * index, std::string(1000, 'd'))));
        }
        InputRecord typing = recordOn("2024-05-01", 23 * 3600, "正在输入");
        day.push_back(RecordMutation::upsert(typing));
        ASSERT_TRUE(store->apply(day));
        const fs::path file = folder.path() / "Daily" / "2024-05-01.md";

        typing.runs[0].text += std::string(4000, 'a');
        gFailingWriteAt = true;
        auto failed = store->apply({RecordMutation::upsert(typing)});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message, "2024-05-01.md：Input/output error");
        EXPECT_TRUE(fs::exists(folder.path() / "Daily" / ".2024-05-01.md.tail"));

        if (byReload) {
            ASSERT_TRUE(store->reload());
        } else {
            typing.runs[0].text += "，然后继续";
            ASSERT_TRUE(store->apply({RecordMutation::upsert(typing)}));
        }
        EXPECT_TRUE(store->unreadableFiles().empty());
        EXPECT_FALSE(fs::exists(folder.path() / "Daily" / ".2024-05-01.md.tail"));
        auto reread = RecordStore::open(folder.path());
        ASSERT_TRUE(reread);
        EXPECT_TRUE(reread->unreadableFiles().empty());
        ASSERT_EQ(reread->records().size(), 101u);
        EXPECT_EQ(reread->records()[100].text(), typing.runs[0].text);
        EXPECT_EQ(reread->records(), store->records());
    }
}

// A disk of 1 MB (a tmpfs mounted for the test), gone with it.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& point) : point_(point) {
        fs::create_directories(point_);
        mounted_ = ::mount("tmpfs", point_.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    // Fills the disk with one file until `left` bytes are free.
    void fillUpTo(size_t left) const {
        struct statvfs info {};
        ::statvfs(point_.c_str(), &info);
        const size_t free = static_cast<size_t>(info.f_bavail) * info.f_frsize;
        writeFile(filler(), std::string(free > left ? free - left : 0, 'f'));
    }
    void makeRoom() const { fs::remove(filler()); }

private:
    fs::path filler() const { return point_ / "filler"; }
    fs::path point_;
    bool mounted_ = false;
    std::string error_;
};

// On a full disk, a save that needs room it cannot have fails naming the day, and leaves the
// file exactly as it was; one that fits is made, even where a whole copy of the day would not
// fit; once there is room again, the failed save succeeds.
TEST(StoreFaults, AFullDiskFailsTheSaveAndLosesNothing) {
    TemporaryFolder folder;
    SmallDisk disk(folder.path() / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error();
    std::vector<RecordMutation> day;
    for (int index = 0; index < 300; ++index) {
        day.push_back(RecordMutation::upsert(recordOn("2024-05-01", 60 * index, std::string(1000, 'd'))));
    }
    InputRecord typing = recordOn("2024-05-01", 23 * 3600, "正在输入");
    day.push_back(RecordMutation::upsert(typing));
    auto store = RecordStore::open(folder.path() / "disk");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->apply(day));
    const fs::path file = folder.path() / "disk" / "Daily" / "2024-05-01.md";
    ASSERT_GT(fs::file_size(file), 300'000u);
    disk.fillUpTo(40'000);

    typing.runs[0].text += std::string(5'000, 'a');
    ASSERT_TRUE(store->apply({RecordMutation::upsert(typing)}));
    const std::string saved = readFile(file);
    EXPECT_NE(saved.find(typing.runs[0].text), std::string::npos);

    InputRecord tooLong = typing;
    tooLong.runs[0].text += std::string(100'000, 'b');
    auto failed = store->apply({RecordMutation::upsert(tooLong)});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "2024-05-01.md：No space left on device");
    EXPECT_EQ(readFile(file), saved);
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }

    disk.makeRoom();
    ASSERT_TRUE(store->apply({RecordMutation::upsert(tooLong)}));
    auto reread = RecordStore::open(folder.path() / "disk");
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->unreadableFiles().empty());
    ASSERT_EQ(reread->records().size(), 301u);
    EXPECT_EQ(reread->records()[300].text(), tooLong.runs[0].text);
}

}  // namespace
}  // namespace brantle
