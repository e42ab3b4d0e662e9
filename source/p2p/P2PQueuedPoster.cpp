/*
 * Each Push stores one task and queues one RunPending call, and each such call takes one task from
 * the front, so tasks run in the order they were pushed, on the thread the queue object belongs
 * to.
 */
#include "P2PQueuedPoster.h"

#include <QMetaObject>

TP2PFilePoster P2PQueuedPoster(QObject* context) {
    auto* queue = new TP2PTaskQueue(context);  // owned by context
    return [queue](std::function<void()> task) { queue->Push(std::move(task)); };
}

void TP2PTaskQueue::Push(std::function<void()> task) {
    {
        std::lock_guard lock(FMutex);
        FTasks.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
}

void TP2PTaskQueue::RunPending() {
    std::function<void()> task;
    {
        std::lock_guard lock(FMutex);
        if (FTasks.empty()) {
            return;
        }
        task = std::move(FTasks.front());
        FTasks.pop_front();
    }
    // Runs after the lock is released, so a task can push another one without a deadlock.
    task();
}
