#pragma once
// The listener of the data connections (one per client, shared by all jobs). A connection whose
// first header names no job, or names none within the first-header time, is closed; the number
// of connections at once is capped.

#include "P2PByteStream.h"
#include "P2PThreadGroup.h"
#include "UniqueFd.h"
#include "uP2PFileSettings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TP2PFileWorkManagerClass;

class TP2PFileListener {
public:
    explicit TP2PFileListener(TP2PFileWorkManagerClass& jobs);
    ~TP2PFileListener() { Stop(); }
    TP2PFileListener(const TP2PFileListener&) = delete;
    TP2PFileListener& operator=(const TP2PFileListener&) = delete;

    // Listens on the wanted port, or on a free one when that is taken; the port, 0 on failure.
    int Start(const TP2PFileSettings& settings);
    // Takes no more connections; those it took go on. Callable from a connection's thread.
    void StopAccepting();
    // Closes every connection it took and waits for their threads.
    void CloseConnections();
    // Both.
    void Stop();
    bool IsActive() const { return FPort.load() != 0; }
    int Port() const { return FPort.load(); }

private:
    void AcceptLoop();
    void Serve(std::shared_ptr<TP2PTcpStream> connection, int firstHeaderTimeoutMs);
    void Untrack(const std::shared_ptr<TP2PTcpStream>& connection);

    TP2PFileWorkManagerClass& FJobs;
    TP2PFileSettings FSettings;
    platform::UniqueFd FSocket;
    platform::UniqueFd FWakeRead, FWakeWrite;
    std::atomic<int> FPort{0};
    std::mutex FMutex;
    std::vector<std::shared_ptr<TP2PTcpStream>> FConnections;
    TP2PThreadGroup FConnectionThreads;
    std::unique_ptr<std::thread> FAcceptThread;
};
