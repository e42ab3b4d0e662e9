#include "common_log_queue.h"

namespace nemrixlib {

QueuedLogOutput::QueuedLogOutput(std::shared_ptr<LogOutput> target)
    : target_(std::move(target)), writer_(&QueuedLogOutput::writeQueued, this) {}

QueuedLogOutput::~QueuedLogOutput() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    queued_.notify_one();
    writer_.join();
}

void QueuedLogOutput::write(std::string_view line) {
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
        ++queuedCount_;
    }
    queued_.notify_one();
}

void QueuedLogOutput::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t wanted = queuedCount_;
    written_.wait(lock, [&] { return writtenCount_ >= wanted; });
}

void QueuedLogOutput::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return ending_ || !lines_.empty(); });
        if (lines_.empty()) {
            return;  // ending, and nothing left to write
        }
        std::deque<std::string> batch;
        batch.swap(lines_);
        lock.unlock();
        for (const std::string& line : batch) {
            target_->write(line);
        }
        lock.lock();
        writtenCount_ += batch.size();
        written_.notify_all();
    }
}

}  // namespace nemrixlib
