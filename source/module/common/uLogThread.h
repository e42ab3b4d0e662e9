#pragma once
// The log thread: any thread hands it lines, it writes them one at a time, in the order they were
// handed over, into the daily files of the program's log folder.

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

struct TLogRequest {
    QString Kind;  // "EVENT" and "ERROR" are written; any other kind is accepted and dropped
    QString Text;
};

class TLogThread {
public:
    // Suspended: the thread starts with the first line.
    TLogThread() = default;
    // Ends as Terminate does.
    ~TLogThread();
    TLogThread(const TLogThread&) = delete;
    TLogThread& operator=(const TLogThread&) = delete;

    // The folder the lines go to (documents path and log sub-folder). Lines handed over before it
    // is known wait for it.
    void SetLogFolder(const QString& folder);

    // Any thread. Queues the line and returns true, unless the end has begun (false).
    bool Log(const QString& kind, const QString& text);

    // Refuses new lines, writes every line accepted before, then ends the thread. It never waits
    // for another thread's event loop. Lines accepted while no folder was ever set are dropped.
    void Terminate();

private:
    struct TPendingWrite {
        TLogRequest Request;
        QString Folder;
    };

    void Execute();
    // Waits for the next line; nothing once the end has begun and no line can be written.
    std::optional<TPendingWrite> PopRequest();
    void LogWork(const TPendingWrite& work);

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TLogRequest> FQueue;
    QString FFolder;
    bool FTerminated = false;
    std::thread FThread;
};
