/*
 * Ties the listener to the jobs that wait for it and shuts a client's transfers down in order.
 * Opening the listener for a job counts it as waiting and gives it a lease; when the last lease
 * goes, the listener stops accepting. FListenMutex covers the count and the starts and stops, but
 * is released before connection threads are joined.
 */
#include "uP2PFileModule.h"

#include "P2PLog.h"
#include "uP2PFileWorkInfo.h"

TP2PFileModule::TP2PFileModule(TP2PFilePoster poster)
    : FPoster(std::move(poster)), FListener(P2PFileWorkManager) {}

TP2PFileModule::~TP2PFileModule() {
    {
        std::lock_guard lock(FListenMutex);
        FListener.StopAccepting();
    }
    // Outside the lock, because a connection thread may be in ReleaseListener waiting for
    // FListenMutex, and joining it under the lock would deadlock.
    FListener.CloseConnections();
    for (const TP2PFileWorkPtr& job : P2PFileWorkManager.Jobs()) {
        job->Destroy();
    }
    FThreads.JoinAll();
    P2PFileWorkManager.ClearNilFileWorkInfo();
}

// What a waiting job holds: the last lease to go closes the listener.
class TP2PFileModule::TListenerLease {
public:
    // Does not raise FWaiting: OpenListenerFor has already done so, and the destructor lowers it
    // again. A copied lease would lower it twice.
    explicit TListenerLease(TP2PFileModule& module) : FModule(module) {}
    ~TListenerLease() { FModule.ReleaseListener(); }
    TListenerLease(const TListenerLease&) = delete;
    TListenerLease& operator=(const TListenerLease&) = delete;

private:
    TP2PFileModule& FModule;
};

namespace {

void LogListener(bool on, const TP2PFileSettings& settings, int port) {
    P2PLog(std::string("ActiveServerP2PFile : ") + (on ? "True" : "False") + " - " +
           std::to_string(settings.P2PPort) + " - " + std::to_string(port));
}

}  // namespace

int TP2PFileModule::StartListener(const TP2PFileSettings& settings) {
    if (!settings.P2PFileUse || !settings.P2PDirectUse) {
        return 0;
    }
    FListener.Start(settings);
    const int port = FListener.Port();
    LogListener(true, settings, port);
    return port;
}

int TP2PFileModule::ActiveServerP2PFile(bool on, const TP2PFileSettings& settings) {
    if (on) {
        std::lock_guard lock(FListenMutex);
        return StartListener(settings);
    }
    // Off always stops, whatever the permissions say now.
    {
        std::lock_guard lock(FListenMutex);
        FListener.StopAccepting();
    }
    FListener.CloseConnections();
    LogListener(false, settings, 0);
    return 0;
}

int TP2PFileModule::OpenListenerFor(const TP2PFileWorkPtr& job, const TP2PFileSettings& settings) {
    int port = 0;
    {
        // Start and count share one lock, so another job's last lease cannot stop the listener
        // between them.
        std::lock_guard lock(FListenMutex);
        port = StartListener(settings);
        if (port > 0) {
            ++FWaiting;
        }
    }
    if (port > 0) {
        // Made outside the lock: a job that no longer waits lets go of it at once.
        job->WaitForListenerConnection(std::make_shared<TListenerLease>(*this));
    }
    return port;
}

void TP2PFileModule::ReleaseListener() {
    std::lock_guard lock(FListenMutex);
    // With two jobs waiting, the first release leaves 1 and the second reaches 0 and stops. Only
    // accepting stops, so connections already taken go on.
    if (--FWaiting == 0 && FListener.IsActive()) {
        FListener.StopAccepting();
        P2PLog("ActiveServerP2PFile : False - no transfer waits for a connection");
    }
}

void TP2PFileModule::Post(std::function<void()> task) {
    if (FPoster) {
        FPoster(std::move(task));
    } else {
        task();
    }
}
