#pragma once
// TP2PFileModule: one client's P2P state, the job list P2PFileWorkManager, the listener and the
// threads of its jobs. No process-wide state: two clients can run side by side in one process.
// It must outlive every job made with it; going, it releases the listed jobs and joins every
// thread.

#include "P2PFileJobHost.h"
#include "P2PThreadGroup.h"
#include "uP2PFileListener.h"
#include "uP2PFileWorkEvents.h"
#include "uP2PFileWorkManager.h"

#include <mutex>

class TP2PFileModule final : public IP2PFileJobHost {
public:
    // poster carries every job report to the window's thread (see P2PQueuedPoster); none runs
    // the reports on the job's own thread.
    explicit TP2PFileModule(TP2PFilePoster poster = {});
    ~TP2PFileModule() override;
    TP2PFileModule(const TP2PFileModule&) = delete;
    TP2PFileModule& operator=(const TP2PFileModule&) = delete;

    // Starts (on) or stops the listener; the listener's port, 0 when P2P transfer or direct
    // transfer is not permitted or no port could be opened. An active listener stays as it is.
    // Stopping also ends the connections it took (log-out).
    int ActiveServerP2PFile(bool on, const TP2PFileSettings& settings);
    // Starts the listener for job, which is about to tell its peer to connect: the listener then
    // binds that job to a connection of its peer, and stops taking connections once no job
    // waits on it any more. The port, 0 as above.
    int OpenListenerFor(const TP2PFileWorkPtr& job, const TP2PFileSettings& settings);
    int ListenerPort() const { return FListener.Port(); }

    TP2PFileWorkManagerClass P2PFileWorkManager;

    void Post(std::function<void()> task) override;
    void StartThread(std::function<void()> work) override { FThreads.Start(std::move(work)); }
    void ListJob(const TP2PFileWorkPtr& job) override { P2PFileWorkManager.AddFileWorkInfo(job); }
    void ForgetJob(const TP2PFileWorkInfo* job) override {
        P2PFileWorkManager.RemoveFileWorkInfo(job);
    }

private:
    class TListenerLease;
    int StartListener(const TP2PFileSettings& settings);
    void ReleaseListener();

    TP2PFilePoster FPoster;
    std::mutex FListenMutex;  // guards starting and stopping the listener, and FWaiting
    int FWaiting = 0;         // jobs waiting for a listener connection
    TP2PFileListener FListener;
    TP2PThreadGroup FThreads;
};
