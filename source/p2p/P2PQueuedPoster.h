#pragma once
// A poster that queues each task to the thread of a QObject (the UI thread for a window). The
// object must outlive the P2P module that posts through it.

#include "uP2PFileWorkEvents.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

TP2PFilePoster P2PQueuedPoster(QObject* context);

// The tasks wait in a queue of our own under a mutex; Qt only carries a call without arguments
// to the UI thread, which then takes them in order. So every hand-over goes through one lock
// that both threads (and the thread checker) can see.
class TP2PTaskQueue : public QObject {
    Q_OBJECT

public:
    explicit TP2PTaskQueue(QObject* parent) : QObject(parent) {}
    void Push(std::function<void()> task);

private:
    Q_INVOKABLE void RunPending();

    std::mutex FMutex;
    std::deque<std::function<void()>> FTasks;
};
