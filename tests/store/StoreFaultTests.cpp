// Failures of the disk made real: a file-size limit makes writes fail in a child process, a
// child that saves in a loop is killed at random moments, and looking up a file fails as on a
// failing disk (the store's lstat calls go through a wrapper, see CMakeLists.txt).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::recordOn;
using testing::TemporaryFolder;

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
        setFileSizeLimit(RLIM_INFINITY);
        auto retried = store->apply({RecordMutation::upsert(big)});
        lines += "retried=" + std::to_string(static_cast<bool>(retried)) + "\n";
        lines += "records=" + std::to_string(store->records().size()) + "\n";
        return lines;
    });
    EXPECT_EQ(report,
              "failed=1\nerror=2024-05-02.md：File too large\nrecords=2\nday2exists=0\nretried=1\nrecords=3\n");
    EXPECT_NE(readFile(day1), day1Before);  // the earlier day was written before the failure
    auto reread = RecordStore::open(folder.path());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->records().size(), 3u);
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

TEST(StoreFaults, KilledMidSaveLeavesEveryFileOldOrNew) {
    TemporaryFolder folder;
    InputRecord a = recordOn("2024-05-01", 60, "version 0");
    InputRecord b = recordOn("2024-05-02", 60, "version 0");
    {
        auto store = RecordStore::open(folder.path());
        ASSERT_TRUE(store->apply({RecordMutation::upsert(a), RecordMutation::upsert(b)}));
    }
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
        ASSERT_EQ(store->records().size(), 2u) << round;
        for (const InputRecord& record : store->records()) {
            EXPECT_EQ(record.text().rfind("version ", 0), 0u) << round;
        }
    }
}

}  // namespace
}  // namespace brantle
