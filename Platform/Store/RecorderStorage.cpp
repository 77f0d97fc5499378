#include "Platform/Store/RecorderStorage.h"

namespace brantle {

RecorderStorage::RecorderStorage(std::filesystem::path directory, MainLoop& loop)
    : directory_(std::move(directory)), loop_(loop), worker_([this] { runWorker(); }) {}

RecorderStorage::~RecorderStorage() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecorderStorage::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void RecorderStorage::runWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to do
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

void RecorderStorage::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void RecorderStorage::release(RecordList records) {
    // Dropped inside the job, not with it: the queue's lock is held when a finished job goes.
    enqueue([records = std::move(records)]() mutable { records = RecordList(); });
}

RecorderStorage::Snapshot RecorderStorage::snapshot() const {
    return Snapshot{store_->records(), store_->unreadableFiles()};
}

void RecorderStorage::load(std::function<void(Expected<Snapshot, std::string>)> completion) {
    enqueue([this, completion = std::move(completion)]() mutable {
        Expected<Done, StoreError> outcome = Done{};
        if (!store_) {
            auto opened = RecordStore::open(directory_);
            if (opened) {
                store_.emplace(std::move(opened).value());
            } else {
                outcome = Unexpected{opened.error()};
            }
        } else {
            outcome = store_->reload();
        }
        Expected<Snapshot, std::string> result =
            outcome ? Expected<Snapshot, std::string>(snapshot())
                    : Expected<Snapshot, std::string>(Unexpected{outcome.error().message});
        loop_.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    });
}

void RecorderStorage::save(std::vector<RecordMutation> mutations, std::function<void(SaveOutcome)> completion) {
    enqueue([this, mutations = std::move(mutations), completion = std::move(completion)]() mutable {
        SaveOutcome outcome;
        if (!store_) {
            outcome.error = "记录文件尚未打开。";
        } else {
            auto applied = store_->apply(mutations);
            outcome.snapshot = snapshot();
            if (!applied) outcome.error = applied.error().message;
        }
        loop_.post([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
            completion(std::move(outcome));
        });
    });
}

}  // namespace brantle
