#pragma once
// TP2PFileModule: one client's P2P state, the job list P2PFileWorkManager, the listener and the
// threads of its jobs. No process-wide state: two clients can run side by side in one process.
// It must outlive every job made with it; going, it releases the listed jobs and joins every
// thread.

#include "P2PThreadGroup.h"
#include "uP2PFileListener.h"
#include "uP2PFileWorkEvents.h"
#include "uP2PFileWorkManager.h"


class TP2PFileModule {
public:
    // poster carries every job report to the window's thread (see P2PQueuedPoster); none runs
    // the reports on the job's own thread.
    explicit TP2PFileModule(TP2PFilePoster poster = {});
    ~TP2PFileModule();
    TP2PFileModule(const TP2PFileModule&) = delete;
    TP2PFileModule& operator=(const TP2PFileModule&) = delete;

    // Starts (on) or stops the listener; the listener's port, 0 when P2P transfer or direct
    // transfer is not permitted or no port could be opened. An active listener stays as it is.
    int ActiveServerP2PFile(bool on, const TP2PFileSettings& settings);
    int ListenerPort() const { return FListener.Port(); }

    TP2PFileWorkManagerClass P2PFileWorkManager;

    void Post(std::function<void()> task) const;
    TP2PThreadGroup& Threads() { return FThreads; }

private:
    TP2PFilePoster FPoster;
    TP2PFileListener FListener;
    TP2PThreadGroup FThreads;
};
