/*
 * Passes log lines from many callers to one writer thread through a queue guarded by a mutex. The
 * writer sleeps until a line arrives, gathers briefly, takes the whole queue and writes it
 * unlocked. Two running counts tell flush() when its lines are out.
 */
#include "common_log_queue.h"

#include <utility>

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
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
        ++queuedCount_;
        // Only the first line after an idle spell notifies; later ones find the flag already
        // cleared.
        wake = std::exchange(writerIdle_, false);
    }
    if (wake) {
        queued_.notify_one();
    }
}

void QueuedLogOutput::flush() {
    std::unique_lock lock(mutex_);
    // With 5 lines queued so far this waits for writtenCount_ to reach 5; lines added later don't
    // raise the mark.
    const std::uint64_t wanted = queuedCount_;
    ++flushing_;
    queued_.notify_one();
    written_.wait(lock, [&] { return writtenCount_ >= wanted; });
    --flushing_;
}

void QueuedLogOutput::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        writerIdle_ = true;
        queued_.wait(lock, [this] { return ending_ || !lines_.empty(); });
        writerIdle_ = false;
        if (lines_.empty()) {
            return;  // ending, and nothing left to write
        }
        // Lines queued meanwhile join this batch without waking the thread again.
        queued_.wait_for(lock, kGathering, [this] { return ending_ || flushing_ > 0; });
        std::deque<std::string> batch;
        batch.swap(lines_);
        // A slow target then doesn't block callers of write().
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
