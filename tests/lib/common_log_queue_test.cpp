/*
 * Checks a log output that queues lines from its callers and passes them to a target from a single
 * other thread. The target can be held shut, which shows that write returns while the target is
 * stuck and that flush does not. The second test lets several threads write at once and relies on
 * the queue's destructor to drain what is left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common_log_queue.h"

namespace {

using namespace nemrixlib;
using namespace std::chrono_literals;

// Records each line and the thread that wrote it; can hold its writes until opened.
class RecordingTarget : public LogOutput {
public:
    void write(std::string_view line) override {
        // Waiting releases the mutex, so open() can get in while a write is being held.
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
        lines.emplace_back(line);
        writers.insert(std::this_thread::get_id());
    }
    // Has to come before the lines are queued, since it stops only writes that have not yet passed
    // the wait.
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Read only once the queue has flushed or ended.
    std::vector<std::string> lines;
    std::set<std::thread::id> writers;

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

TEST(QueuedLogOutput, CallersDoNotWaitForTheTargetAndFlushWaitsForEveryLine) {
    auto target = std::make_shared<RecordingTarget>();
    QueuedLogOutput queue(target);
    target->hold();
    // Runs on a thread of its own so that the wait below can put a time bound on it.
    auto writing = std::async(std::launch::async, [&] {
        queue.write("first\n");
        queue.write("second\n");
    });
    ASSERT_EQ(writing.wait_for(5s), std::future_status::ready) << "write waited for the target";

    auto flushing = std::async(std::launch::async, [&] { queue.flush(); });
    // The target is still shut, so a correct flush uses up this whole wait on each run; that is
    // why it is short.
    EXPECT_EQ(flushing.wait_for(100ms), std::future_status::timeout)
        << "flush returned before the lines were written";
    target->open();
    // Must succeed before lines is read, because the checks below read it without the mutex.
    ASSERT_EQ(flushing.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(target->lines, (std::vector<std::string>{"first\n", "second\n"}));
    EXPECT_FALSE(target->writers.contains(std::this_thread::get_id()));
}

TEST(QueuedLogOutput, LinesOfManyThreadsArriveWholeInTheirOrderBeforeTheEnd) {
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    auto target = std::make_shared<RecordingTarget>();
    {
        // The inner block ends the queue's life before the checks, and the threads are joined
        // before that, so nobody writes to a queue that is going away.
        QueuedLogOutput queue(target);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            // The thread number is captured by value because the loop goes on changing it.
            threads.emplace_back([&queue, thread] {
                for (int line = 0; line < kLines; ++line) {
                    queue.write(std::to_string(thread) + " " + std::to_string(line) + "\n");
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }  // the end writes what is still queued

    ASSERT_EQ(target->lines.size(), std::size_t{kThreads * kLines});
    EXPECT_EQ(target->writers.size(), 1u) << "the target was written from several threads";
    // A missing entry starts at 0, the first number of each thread. For the line "3 17", stoi
    // stops at the space and gives 3, and the rest gives 17, which must be the next number for
    // thread 3.
    std::map<int, int> nextOf;
    for (const std::string& line : target->lines) {
        const int thread = std::stoi(line);
        const int number = std::stoi(line.substr(line.find(' ') + 1));
        ASSERT_EQ(number, nextOf[thread]) << "out of order: " << line;
        ++nextOf[thread];
    }
}

}  // namespace
