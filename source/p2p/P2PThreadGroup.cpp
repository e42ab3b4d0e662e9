/*
 * Keeps a list of threads, each with a flag set when its work returns, and joins them outside the
 * mutex so that a wait does not block other users of the list.
 */
#include "P2PThreadGroup.h"

void TP2PThreadGroup::Start(std::function<void()> work) {
    JoinFinished();
    // Shared between the thread and its list entry, so the flag has a fixed place while the entry
    // is moved.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), finished] {
        work();
        finished->store(true);
    });
    std::lock_guard lock(FMutex);
    FThreads.push_back({std::move(thread), std::move(finished)});
}

void TP2PThreadGroup::JoinFinished() {
    std::list<Entry> done;
    {
        std::lock_guard lock(FMutex);
        for (auto it = FThreads.begin(); it != FThreads.end();) {
            // Taken before the splice, after which the iterator belongs to the other list.
            const auto next = std::next(it);
            if (it->Finished->load()) {
                done.splice(done.end(), FThreads, it);
            }
            it = next;
        }
    }
    for (Entry& entry : done) {
        entry.Thread.join();
    }
}

void TP2PThreadGroup::JoinAll() {
    // Repeats until the list is found empty, since more threads may be started while these are
    // joined.
    for (;;) {
        std::list<Entry> all;
        {
            std::lock_guard lock(FMutex);
            all.swap(FThreads);
        }
        if (all.empty()) {
            return;
        }
        for (Entry& entry : all) {
            entry.Thread.join();
        }
    }
}
