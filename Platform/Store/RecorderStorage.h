#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/Expected.h"
#include "Core/RecordList.h"
#include "Platform/MainLoop.h"
#include "Platform/Store/RecordStore.h"

namespace brantle {

// The serial owner of the record store: runs load and save one at a time on its own worker
// thread and hands copies of the results back on the main loop. Callers never block.
class RecorderStorage {
public:
    struct Snapshot {
        RecordList records;
        std::vector<std::string> unreadableFiles;
    };
    struct SaveOutcome {
        std::optional<Snapshot> snapshot;
        std::optional<std::string> error;
    };

    RecorderStorage(std::filesystem::path directory, MainLoop& loop);
    // Finishes the work already queued, then stops the worker. Completions not yet delivered
    // are dropped with the loop's queue.
    ~RecorderStorage();
    RecorderStorage(const RecorderStorage&) = delete;
    RecorderStorage& operator=(const RecorderStorage&) = delete;

    const std::filesystem::path& directory() const { return directory_; }

    // Opens the store on first use (creating its folders), reloads it afterwards.
    void load(std::function<void(Expected<Snapshot, std::string>)> completion);
    // Applies the mutations. Never fails as such: the outcome carries the snapshot as it stands
    // and the error's description, if any.
    void save(std::vector<RecordMutation> mutations, std::function<void(SaveOutcome)> completion);

    // Lets go of a list on the worker: when it was the last holder of a year of records, freeing
    // them is work the main thread need not wait for.
    void release(RecordList records);

    // Blocks until every queued operation has run and posted its completion. For the replay
    // tool and tests, which must not move their virtual clock while the worker is busy.
    void waitUntilIdle();

private:
    void enqueue(std::function<void()> job);
    void runWorker();
    Snapshot snapshot() const;

    const std::filesystem::path directory_;
    MainLoop& loop_;
    std::optional<RecordStore> store_;  // touched only on the worker thread

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace brantle
