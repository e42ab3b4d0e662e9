#pragma once
// What a transfer job reports to its window, and how the report reaches the window's thread.

#include "uP2PFileHeader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TP2PFileWorkInfo;
using TP2PFileWorkPtr = std::shared_ptr<TP2PFileWorkInfo>;

// A file's data begins ("S") or ends ("E").
struct TP2PFileEvent {
    bool IsSending = false;
    std::string Phase;
    std::string FileName;
    std::int64_t FileSize = 0;
    std::int64_t Position = 0;
    std::int64_t StreamSize = 0;
};

// Kinds of ActionMessage: a status line, or the connection stage failed and the relay is next.
inline constexpr int P2PActionMessageStatus = 0;
inline constexpr int P2PActionMessageRelayNext = -1;

// The seven hooks of a job. They run on the window's thread (see TP2PFilePoster), in the order
// the job raised them; nothing follows OnActionEnd but progress already under way, and a failed
// end reported once more when the peer's reason for it arrives.
class IP2PFileWorkEvents {
public:
    virtual ~IP2PFileWorkEvents() = default;
    virtual void OnWork(const TP2PFileWorkPtr&, std::int64_t /*bytesSoFar*/,
                        std::int64_t /*speed*/) {}
    virtual void OnWorkBegin(const TP2PFileWorkPtr&, std::int64_t /*segmentLength*/,
                             std::int64_t /*fileIndex*/) {}
    virtual void OnWorkEnd(const TP2PFileWorkPtr&) {}
    virtual void OnHeader(const TP2PFileWorkPtr&, const TP2PFileHeader&) {}
    virtual void OnActionEnd(const TP2PFileWorkPtr&, bool /*success*/, int /*errorTextId*/) {}
    virtual void OnActionMessage(const TP2PFileWorkPtr&, int /*kind*/, int /*textId*/) {}
    virtual void OnFile(const TP2PFileWorkPtr&, const TP2PFileEvent&) {}
};

// Runs a task on the thread that owns the windows. The default runs it at once, on the calling
// thread; P2PQueuedPoster queues it to a QObject's thread.
using TP2PFilePoster = std::function<void(std::function<void()>)>;
