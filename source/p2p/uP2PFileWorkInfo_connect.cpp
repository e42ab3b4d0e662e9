// Connect attempts, binding and the connecting side's transfer thread of a job.

#include "P2PLog.h"
#include "P2PPause.h"
#include "uP2PFileWorkInfo.h"

#include <thread>

namespace {

// FClientIndex starts at -1, so slots 0 to 5 are handed out. They are not given back, which makes
// this a limit for the job's whole life; five private addresses and one public one use it up.
constexpr int DirectSlots = 6;

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// Duplicates are kept, so an address listed twice is tried twice and takes two direct slots.
std::vector<std::string> AddressOrder(const TP2PFileDataDetailInfoIP& ip) {
    std::vector<std::string> hosts;
    for (const std::string& host : ip.Private) {
        if (!host.empty()) {
            hosts.push_back(host);
        }
    }
    if (!ip.Public.empty()) {
        hosts.push_back(ip.Public);
    }
    return hosts;
}

}  // namespace

// Checks for destruction twice, before posting and again when the task runs, because the job may
// be released while the result waits in the queue.
void TP2PFileWorkInfo::PostConnectResult(const TP2PConnectDone& done, bool connected) {
    if (!done || FIsDestroyed) {
        return;
    }
    FHost.Post([self = shared_from_this(), done, connected] {
        if (!self->IsDestroyed()) {
            done(connected);
        }
    });
}

// Attempts may run on several threads, so the slot is claimed by compare-and-exchange; a failed
// exchange reloads slot and the limit is tested again. From 4 the claim moves the index to 5, and
// from 5 the test 5 + 1 >= 6 refuses.
bool TP2PFileWorkInfo::TakeDirectSlot() {
    int slot = FClientIndex.load();
    do {
        if (slot + 1 >= DirectSlots) {
            return false;
        }
    } while (!FClientIndex.compare_exchange_weak(slot, slot + 1));
    return true;
}

void TP2PFileWorkInfo::ConnectToServerP2PFile(const std::string& host, int port, bool relay,
                                              TP2PConnectDone done) {
    FHost.StartThread([self = shared_from_this(), host, port, relay, done] {
        if (relay) {
            // The relay path stops once the connection is stored. The transfer waits until
            // MakeThread is called.
            self->PostConnectResult(done, self->AttemptRelay(host, port));
            return;
        }
        std::optional<TP2PFileHeader> first = self->AttemptDirect(host, port);
        // Posted before RunTransfer, which keeps this thread busy until the transfer is over; the
        // other way round the window would hear of the connection only after its end.
        self->PostConnectResult(done, first.has_value());
        if (first) {
            self->RunTransfer(std::move(first));
        }
    });
}

void TP2PFileWorkInfo::ConnectToAddresses(const TP2PFileDataDetailInfoIP& ip,
                                          TP2PConnectDone done) {
    const int port = static_cast<int>(ip.Port);
    // The address list is built before the thread starts, since ip is a reference that may be gone
    // by the time the thread runs.
    FHost.StartThread([self = shared_from_this(), hosts = AddressOrder(ip), port, done] {
        for (const std::string& host : hosts) {
            std::optional<TP2PFileHeader> first = self->AttemptDirect(host, port);
            if (first) {
                self->PostConnectResult(done, true);
                self->RunTransfer(std::move(first));
                return;
            }
            // A released job stops trying further addresses and reports no result.
            if (self->IsDestroyed()) {
                return;
            }
        }
        self->PostConnectResult(done, false);
    });
}

// Returns the first header the peer sent, or nothing when the attempt failed. That header has
// already left the stream, so the caller must pass it to the first DoWork, or the peer's request
// is lost.
std::optional<TP2PFileHeader> TP2PFileWorkInfo::AttemptDirect(const std::string& host, int port) {
    const std::string attempt =
        BoolText(FIsSendRole) + std::string(" : 0 : ") + host + " - " + std::to_string(port);
    P2PLog(LogPrefix() + "ConnectToServerP2PFile Try : " + attempt);
    FIsRelay = false;
    std::optional<TP2PFileHeader> first;
    std::string failure;
    if (host.empty() || port <= 0 || FIsDestroyed || !TakeDirectSlot()) {
        failure = "no address or no direct slot left";
    } else if (auto stream = P2PTcpConnect(
                   host, port, FSettings.DirectConnectTimeoutMs,
                   [this] { return FIsDestroyed.load(); }, failure)) {
        std::shared_ptr<IP2PByteStream> connection = std::move(stream);
        {
            std::lock_guard lock(FStateMutex);
            // Until Bind the stream is not in FConnection, so it is listed here for
            // CloseConnections to find when the job is destroyed during the handshake.
            FAttemptConnections.push_back(connection);
        }
        // Connected is not enough: a wrong host (the same private address on another network)
        // would take the transfer and never answer.
        try {
            WriteHeaderTo(*connection, DirectOpeningHeader());
            first = ReadHeader(*connection, FSettings.FirstHeaderTimeoutMs);
        } catch (const std::exception& error) {
            failure = std::string("no answer: ") + error.what();
        }
        {
            std::lock_guard lock(FStateMutex);
            std::erase(FAttemptConnections, connection);
        }
        // Another attempt or a listener connection may have been bound while this one waited for
        // its answer. The first to bind wins, and this stream is closed below.
        if (first && !Bind(connection)) {
            failure = "the job is bound to another connection";
            first.reset();
        }
        if (!first) {
            connection->Close();
        }
    }
    if (first) {
        // The opening header went out during the attempt; the flag stops DoWork from writing it a
        // second time.
        FIsStarted = true;
        FIsConnected = true;
    } else {
        P2PLog("TP2PFileWorkTCPClientConnectTestThread.Execute Error : " + host + " : " +
               std::to_string(port) + " : " + failure);
    }
    P2PLog(LogPrefix() + "ConnectToServerP2PFile Result : " + attempt + " - " +
           BoolText(first.has_value()));
    return first;
}

// Opens the connection and stores it without sending anything. FIsRelay is set before connecting
// and later selects the relay's pacing and wait times.
bool TP2PFileWorkInfo::AttemptRelay(const std::string& host, int port) {
    const std::string attempt =
        BoolText(FIsSendRole) + std::string(" : 1 : ") + host + " - " + std::to_string(port);
    P2PLog(LogPrefix() + "ConnectToServerP2PFile Try : " + attempt);
    FIsRelay = true;
    std::string failure = "no address";
    std::unique_ptr<TP2PTcpStream> stream;
    if (!host.empty() && port > 0 && !FIsDestroyed) {
        stream = P2PTcpConnect(
            host, port, FSettings.RelayConnectTimeoutMs, [this] { return FIsDestroyed.load(); },
            failure);
    }
    bool connected = false;
    if (stream) {
        std::lock_guard lock(FStateMutex);
        // Tested under the mutex because connecting takes time: the job may meanwhile have been
        // destroyed or bound to a direct connection, and then the relay is not wanted.
        if (!FIsDestroyed && !FConnection) {
            FRelayConnection = std::move(stream);
            connected = true;
        }
    }
    if (!connected) {
        P2PLog("TP2PFileWorkTCPClientConnectTestThread.Execute Error : " + host + " : " +
               std::to_string(port) + " : " + failure);
    }
    FIsConnected = connected;
    P2PLog(LogPrefix() + "ConnectToServerP2PFile Result : " + attempt + " - " +
           BoolText(connected));
    return connected;
}

bool TP2PFileWorkInfo::MakeThread() {
    std::shared_ptr<IP2PByteStream> relay;
    {
        std::lock_guard lock(FStateMutex);
        // Moving the connection out means a second call finds nothing and returns false, so two
        // transfer threads can't share one relay connection.
        relay = std::move(FRelayConnection);
    }
    P2PLog(LogPrefix() + "MakeThread : " + BoolText(FIsSendRole) + " : 1 : True : " + FWorkId +
           " : " + FPeerUid);
    if (!relay || !relay->IsConnected() || !Bind(relay)) {
        return false;
    }
    // No header has been read yet, so the thread's first DoWork writes the opening header itself
    // and then waits for the peer.
    FHost.StartThread([self = shared_from_this()] { self->RunTransfer(std::nullopt); });
    return true;
}

bool TP2PFileWorkInfo::BindListenerConnection(std::shared_ptr<IP2PByteStream> connection) {
    P2PLog(LogPrefix() + "MakeThread : " + BoolText(FIsSendRole) + " : " +
           std::to_string(FIsRelay ? 1 : 0) + " : False : " + FWorkId + " : " + FPeerUid);
    if (FIsDestroyed || !Bind(std::move(connection))) {
        return false;
    }
    FIsStarted = true;
    return true;
}

TP2PFileHeader TP2PFileWorkInfo::DirectOpeningHeader() {
    TP2PFileHeader opening = OpeningHeader();
    // A peer of ours checks the key where others read nothing; a relay pairs connections by the
    // uids, so only a direct connection carries it.
    if (FKeyedPeer) {
        opening.ToUid = FDataKey;
    }
    return opening;
}

// FConnection is set here and nowhere else, and is not replaced afterwards. Relay, direct and
// listener connections all pass through, so whichever comes first serves the job and the rest get
// false.
bool TP2PFileWorkInfo::Bind(std::shared_ptr<IP2PByteStream> connection) {
    std::shared_ptr<void> lease;  // let go outside the lock: it may close the listener
    std::lock_guard lock(FStateMutex);
    if (FConnection || FIsDestroyed) {
        return false;
    }
    FConnection = std::move(connection);
    lease = std::move(FListenerLease);
    return true;
}

std::shared_ptr<IP2PByteStream> TP2PFileWorkInfo::Connection() const {
    std::lock_guard lock(FStateMutex);
    return FConnection;
}

// Closes the streams but keeps the pointers, so a thread in the middle of a step meets a closed
// connection and not a missing one. The mutex is held throughout, which keeps an attempt from
// adding or removing a stream during the loop.
void TP2PFileWorkInfo::CloseConnections() {
    std::lock_guard lock(FStateMutex);
    for (const auto& connection : {FConnection, FRelayConnection}) {
        if (connection) {
            connection->Close();
        }
    }
    for (const auto& connection : FAttemptConnections) {
        connection->Close();
    }
}

int TP2PFileWorkInfo::StepPauseMs() const {
    return FIsRelay ? FSettings.Pacing.StepPauseRelayMs : FSettings.Pacing.StepPauseDirectMs;
}

// Repeats DoWork until it returns false, for success and failure alike; FIsSuccess tells them
// apart. A direct transfer begins with the header its attempt already read, a relay transfer with
// an empty hand.
void TP2PFileWorkInfo::RunTransfer(std::optional<TP2PFileHeader> first) {
    P2PLog("TP2PFileWorkTCPThread.Create : " + std::string(BoolText(FIsSendRole)));
    bool more = first ? DoWork(&*first) : true;
    while (more) {
        P2PPause(StepPauseMs());
        // Tested after the pause, so a job destroyed while it slept starts no further step.
        if (FIsDestroyed) {
            break;
        }
        more = DoWork(nullptr);
    }
    P2PLog("TP2PFileWorkTCPThread.Execute End #1 : " + std::string(BoolText(FIsSendRole)));
    P2PPause(StepPauseMs());
    const std::shared_ptr<IP2PByteStream> connection = Connection();
    if (!FIsDestroyed) {
        // A job that is still alive keeps its connection open a little longer after the last step;
        // a destroyed one skips the wait.
        P2PPause(FSettings.Pacing.EndLingerMs);
        if (connection && connection->IsConnected()) {
            P2PLog("TP2PFileWorkTCPThread.Execute End #2 : " + std::string(BoolText(FIsSendRole)) +
                   " : True");
        }
    }
    if (connection) {
        connection->Close();
    }
    // Comes after the close, so the window hears of the end when the connection is already shut.
    // For a destroyed job it returns early, Destroy having reported the end.
    ConnectionEnded(false);
}
