// brantle-cli over a generated year against the plain tools that read the same files: each goal
// is the ratio of the two, timed in the same run. Times are wall-clock per run of the process;
// the CPU-time ratios are reported beside them, as the machine may be shared.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/JournalGenerator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The generated year, made once for all benchmarks and removed at exit.
struct YearFolder {
    fs::path root;
    fs::path daily;
    std::vector<std::string> files;
    brantle::bench::WrittenJournal journal;

    YearFolder() {
        std::string pattern = (fs::temp_directory_path() / "brantle-cli-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        daily = root / "Daily";
        fs::create_directories(daily);
        journal = brantle::bench::writeJournal(daily);
        for (const auto& entry : fs::directory_iterator(daily)) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
    }
    ~YearFolder() { fs::remove_all(root); }
};

const YearFolder& year() {
    static const YearFolder folder;
    return folder;
}

struct Run {
    double wallMilliseconds = 0;
    double cpuMilliseconds = 0;
    long peakKilobytes = 0;
    int status = -1;
};

// Runs the program with its output thrown away and measures it.
Run run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Run result;
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    result.wallMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto milliseconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    result.cpuMilliseconds = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    result.peakKilobytes = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

std::vector<std::string> cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {BRANTLE_CLI, "--data-directory", year().root.string()});
    return arguments;
}

std::vector<std::string> catAll() {
    std::vector<std::string> arguments{"cat"};
    arguments.insert(arguments.end(), year().files.begin(), year().files.end());
    return arguments;
}

// Times brantle-cli (the time shown) and the plain tool alternately and reports both and
// their ratios; `goal` is the ratio not to exceed.
void compare(benchmark::State& state, const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
             std::initializer_list<int> okStatuses) {
    (void)year();
    double oursWall = 0, oursCPU = 0, theirsWall = 0, theirsCPU = 0;
    long peak = 0;
    for (auto _ : state) {
        const Run mine = run(ours);
        const Run plain = run(theirs);
        if (std::find(okStatuses.begin(), okStatuses.end(), mine.status) == okStatuses.end()) {
            state.SkipWithError("brantle-cli failed");
            return;
        }
        if (plain.status < 0) {
            state.SkipWithError("the plain tool could not run (is ripgrep installed?)");
            return;
        }
        oursWall += mine.wallMilliseconds;
        oursCPU += mine.cpuMilliseconds;
        theirsWall += plain.wallMilliseconds;
        theirsCPU += plain.cpuMilliseconds;
        peak = std::max(peak, mine.peakKilobytes);
        state.SetIterationTime(mine.wallMilliseconds / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursWall / n;
    state.counters["plain_ms"] = theirsWall / n;
    state.counters["ratio"] = oursWall / theirsWall;
    state.counters["cpu_ratio"] = oursCPU / theirsCPU;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_per_journal_byte"] = static_cast<double>(peak) * 1024.0 / static_cast<double>(year().journal.bytes);
    state.counters["journal_MB"] = static_cast<double>(year().journal.bytes) / 1e6;
}

// A word no record holds. Goal: ratio <= 3 against rg -j1 -i.
void BM_SearchWordThatMatchesNothing(benchmark::State& state) {
    compare(state, cli({"search", "zebrafish"}), {"rg", "-j1", "-i", "zebrafish", year().daily.string()}, {0});
}
BENCHMARK(BM_SearchWordThatMatchesNothing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A Chinese word some records hold. Goal: ratio <= 5 against rg -j1.
void BM_SearchChineseWord(benchmark::State& state) {
    compare(state, cli({"search", "放风筝"}), {"rg", "-j1", "放风筝", year().daily.string()}, {0});
}
BENCHMARK(BM_SearchChineseWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading every daily file strictly. Goal: ratio <= 4 against cat of the files.
void BM_CheckAYear(benchmark::State& state) { compare(state, cli({"check"}), catAll(), {0}); }
BENCHMARK(BM_CheckAYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole journal as JSON Lines. Goals: ratio <= 5 against cat, peak_per_journal_byte <= 1.
void BM_ExportAYearAsJSONLines(benchmark::State& state) {
    compare(state, cli({"export", "--jsonl"}), catAll(), {0});
}
BENCHMARK(BM_ExportAYearAsJSONLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
