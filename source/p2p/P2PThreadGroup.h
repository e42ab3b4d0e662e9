#pragma once
// Threads that a P2P module starts and joins: finished ones are joined on the next start, the
// rest when the group goes.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class TP2PThreadGroup {
public:
    TP2PThreadGroup() = default;
    ~TP2PThreadGroup() { JoinAll(); }
    TP2PThreadGroup(const TP2PThreadGroup&) = delete;
    TP2PThreadGroup& operator=(const TP2PThreadGroup&) = delete;

    void Start(std::function<void()> work);
    // Never call from one of the group's own threads.
    void JoinAll();

private:
    struct Entry {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Finished;
    };
    void JoinFinished();

    std::mutex FMutex;
    std::list<Entry> FThreads;
};
