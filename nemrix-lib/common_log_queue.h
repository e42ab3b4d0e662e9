#pragma once
// Takes log writes off the caller's path: write() only queues the line, a thread of its own hands
// the lines to the target one at a time, in the order they were queued. The target is written
// from that thread only.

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
    bool ending_ = false;
    std::thread writer_;
};

}  // namespace nemrixlib
