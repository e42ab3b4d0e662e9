#pragma once
// Takes log writes off the caller's path: write() only queues the line, a thread of its own hands
// the lines to the target one at a time, in the order they were queued. The target is written
// from that thread only. Once woken, the thread gathers lines for a moment before it writes, so a
// busy caller wakes it about once per gathering rather than once per line.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common_log.h"

namespace nemrixlib {

class QueuedLogOutput : public LogOutput {
public:
    static constexpr std::chrono::milliseconds kGathering{20};

    explicit QueuedLogOutput(std::shared_ptr<LogOutput> target);
    // Writes every queued line, then ends the thread.
    ~QueuedLogOutput() override;
    QueuedLogOutput(const QueuedLogOutput&) = delete;
    QueuedLogOutput& operator=(const QueuedLogOutput&) = delete;

    void write(std::string_view line) override;
    // Returns once every line queued before the call has reached the target.
    void flush();

private:
    void writeQueued();

    std::shared_ptr<LogOutput> target_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable written_;
    std::deque<std::string> lines_;
    std::uint64_t queuedCount_ = 0;
    std::uint64_t writtenCount_ = 0;
    int flushing_ = 0;         // callers waiting in flush(): no gathering while any waits
    bool writerIdle_ = false;  // the writer waits for a first line and needs a wake
    bool ending_ = false;
    std::thread writer_;
};

}  // namespace nemrixlib
