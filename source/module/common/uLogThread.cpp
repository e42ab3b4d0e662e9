/*
 * Passes log lines from any thread to one worker that writes them to files. Log queues a line and
 * starts the worker when none is running; Execute then alternates PopRequest and LogWork until
 * PopRequest returns nothing. FLock guards the queue, the folder and the termination flag, and is
 * released before any file is written, so callers do not wait for the disk.
 */
#include "uLogThread.h"

#include <stdexcept>

#include "uLogFile.h"

namespace {

QString FailureLine(const char* routine, const std::exception& failure,
                    const TLogRequest& request) {
    return QStringLiteral("TLogThread.") + routine + " - " + QString::fromUtf8(failure.what()) +
           " - " + request.Kind + "_1:" + request.Text;
}

// The log's own failures go straight to the error file; when even that fails, nothing is left.
void WriteOwnFailure(const QString& folder, const QString& line) {
    try {
        AppendLogLine(folder, QStringLiteral("ERROR"), line);
    } catch (const std::exception&) {
    }
}

}  // namespace

TLogThread::~TLogThread() {
    Terminate();
}

void TLogThread::SetLogFolder(const QString& folder) {
    {
        std::lock_guard lock(FLock);
        FFolder = folder;
    }
    // A worker that already has lines but no folder sleeps in PopRequest until this wakes it.
    FWake.notify_all();
}

bool TLogThread::Log(const QString& kind, const QString& text) {
    std::unique_lock lock(FLock);
    if (FTerminated) {
        return false;
    }
    bool queued = false;
    try {
        FQueue.push_back({kind, text});
        // Tells the two failures apart: if push_back throws, the line is lost and Log returns
        // false; if only the thread fails to start, the line stays queued and the next Log call
        // tries again.
        queued = true;
        if (!FThread.joinable()) {
            FThread = std::thread(&TLogThread::Execute, this);
        }
    } catch (const std::exception& failure) {
        const QString folder = FFolder;
        lock.unlock();
        WriteOwnFailure(folder, FailureLine("Log", failure, {kind, text}));
        return queued;
    }
    lock.unlock();
    FWake.notify_one();
    return true;
}

void TLogThread::Terminate() {
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
    // FThread is read without the lock because Log no longer assigns it once FTerminated is set. A
    // second call, as from the destructor, finds nothing to join.
    if (FThread.joinable()) {
        FThread.join();
    }
    // Lines left because the thread could not be started are written here instead.
    Execute();
}

void TLogThread::Execute() {
    while (const std::optional<TPendingWrite> work = PopRequest()) {
        LogWork(*work);
    }
}

std::optional<TLogThread::TPendingWrite> TLogThread::PopRequest() {
    std::unique_lock lock(FLock);
    // Termination ends the wait at once but not the draining: queued lines are still returned one
    // by one while a folder is known.
    FWake.wait(lock, [this] { return FTerminated || (!FQueue.empty() && !FFolder.isEmpty()); });
    if (FQueue.empty() || FFolder.isEmpty()) {
        return std::nullopt;
    }
    TPendingWrite work{std::move(FQueue.front()), FFolder};
    FQueue.pop_front();
    return work;
}

void TLogThread::LogWork(const TPendingWrite& work) {
    const TLogRequest& request = work.Request;
    if (request.Kind != QLatin1String("EVENT") && request.Kind != QLatin1String("ERROR")) {
        return;
    }
    try {
        AppendLogLine(work.Folder, request.Kind, request.Text);
    } catch (const std::exception& failure) {
        // An exception leaving the thread function would end the whole program, so the failure
        // becomes an ERROR line.
        WriteOwnFailure(work.Folder, FailureLine("LogWork", failure, request));
    }
}
