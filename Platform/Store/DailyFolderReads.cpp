#include "Platform/Store/DailyFolderReads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Store/RecordStore.h"

namespace brantle {

namespace {

// Records left out are freed here, on the thread that made them.
DailyFileReading readOne(const std::filesystem::path& dailyDirectory, const std::string& name, const KeepRecord& keep,
                         std::string& buffer) {
    DailyFileReading reading{Unexpected{StoreError{}}, {}, {}};
    reading.records = RecordStore::readDailyFile(dailyDirectory, name, buffer, &reading.version);
    if (!reading.records) return reading;
    std::vector<InputRecord>& records = *reading.records;
    reading.identifiers.reserve(records.size());
    for (const InputRecord& record : records) reading.identifiers.push_back(record.id);
    if (keep) records.erase(std::stable_partition(records.begin(), records.end(), keep), records.end());
    return reading;
}

// The readings in flight and who may go on: readers take the next name while they are few
// enough files ahead of the caller.
class ReadingQueue {
public:
    ReadingQueue(size_t count, size_t ahead) : readings_(count), ahead_(ahead) {}

    // The next index to read, or nothing when all are taken or the caller stopped.
    std::optional<size_t> nextToRead() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || next_ >= readings_.size() || next_ < taken_ + ahead_; });
        if (stopping_ || next_ >= readings_.size()) return std::nullopt;
        return next_++;
    }

    void finished(size_t index, DailyFileReading reading) {
        {
            std::lock_guard lock(mutex_);
            readings_[index].emplace(std::move(reading));
        }
        changed_.notify_all();
    }

    DailyFileReading take(size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return readings_[index].has_value(); });
        DailyFileReading reading = std::move(*readings_[index]);
        readings_[index].reset();
        ++taken_;
        lock.unlock();
        changed_.notify_all();
        return reading;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<DailyFileReading>> readings_;
    const size_t ahead_;
    size_t next_ = 0;
    size_t taken_ = 0;
    bool stopping_ = false;
};

// Stops and joins the readers however the caller leaves.
class Readers {
public:
    explicit Readers(ReadingQueue& queue) : queue_(queue) {}
    ~Readers() {
        queue_.stop();
        for (std::thread& thread : threads_) thread.join();
    }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    template <typename Work>
    void start(Work work) { threads_.emplace_back(std::move(work)); }

private:
    ReadingQueue& queue_;
    std::vector<std::thread> threads_;
};

}  // namespace

void readDailyFilesInOrder(const std::filesystem::path& dailyDirectory, const std::vector<std::string>& names,
                           const KeepRecord& keep,
                           const std::function<void(size_t index, DailyFileReading& reading)>& take) {
    if (names.empty()) return;
    // Reading and checking is most of the work; a few files ahead per reader keep them busy
    // while the caller takes one.
    const size_t readerCount = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    ReadingQueue queue(names.size(), 2 * readerCount);
    {
        Readers readers(queue);
        for (size_t index = 0; index < std::min(readerCount, names.size()); ++index) {
            readers.start([&] {
                std::string buffer;  // one for every file this reader reads
                while (const auto next = queue.nextToRead()) {
                    queue.finished(*next, readOne(dailyDirectory, names[*next], keep, buffer));
                }
            });
        }
        for (size_t index = 0; index < names.size(); ++index) {
            DailyFileReading reading = queue.take(index);
            take(index, reading);
        }
    }
}

}  // namespace brantle
