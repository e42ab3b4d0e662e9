/*
 * Accepts incoming data connections and hands each to the transfer job its first header names. One
 * thread accepts; a connection within the cap gets its own thread, which reads the header, looks
 * up the job, has it admit and bind the connection, and then runs the job's turns. A pipe wakes
 * the accepting thread for shutdown. FMutex guards the connection list, which serves both the cap
 * and the closing of connections from another thread.
 */
#include "uP2PFileListener.h"
#include "P2PPause.h"

#include "P2PLog.h"
#include "uP2PFileWorkInfo.h"
#include "uP2PFileWorkManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "FileIo.h"
#include "TcpSocket.h"

namespace {

std::string ThreadIdText() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

// "address:port" -> "address".
std::string HostOf(const std::string& peer) {
    // The last colon counts, so "::1:5000" gives "::1"; without a colon rfind returns npos and the
    // whole text comes back.
    return peer.substr(0, peer.rfind(':'));
}

const char* RoleText(const TP2PFileWorkInfo& job) {
    return job.IsSendRole() ? "True" : "False";
}

// The listening side's turns on a bound connection, until the last step or the job's end.
void RunBound(TP2PFileWorkInfo& job, IP2PByteStream& connection, const TP2PFileHeader& first) {
    const TP2PFilePacing& pacing = job.Settings().Pacing;
    // Serve has already read the first header from the stream to find the job, so it is passed in;
    // later turns pass nullptr.
    bool more = job.DoWork(&first);
    while (more) {
        P2PPause(pacing.ListenerTurnMs);
        if (job.IsDestroyed() || job.IsEnded()) {
            P2PLog(std::string("TCPServerP2PFileExecute End ") +
                   (job.IsDestroyed() ? "#1 : " : "#2 : ") + RoleText(job));
            connection.Close();
            return;
        }
        more = job.DoWork(nullptr);
    }
    P2PLog(std::string("TCPServerP2PFileExecute End : ") + RoleText(job));
    P2PPause(pacing.EndLingerMs);
    connection.Close();
}

}  // namespace

TP2PFileListener::TP2PFileListener(TP2PFileWorkManagerClass& jobs) : FJobs(jobs) {}

int TP2PFileListener::Start(const TP2PFileSettings& settings) {
    if (IsActive()) {
        return Port();
    }
    auto listener = platform::tcp::listen(settings.ListenAddress, settings.P2PPort);
    // Only a taken port falls back to port 0, which lets the system pick a free one; other errors
    // make Start return 0.
    if (!listener && errno == EADDRINUSE) {
        listener = platform::tcp::listen(settings.ListenAddress, 0);
    }
    auto wake = listener ? platform::files::makePipe() : std::nullopt;
    if (!wake) {
        P2PLog("ActiveServerP2PFile Error: cannot listen on " + settings.ListenAddress + ":" +
               std::to_string(settings.P2PPort) + ": " + std::strerror(errno));
        return 0;
    }
    // AcceptLoop reads these members without a lock, so they must be set before its thread starts.
    FSettings = settings;
    FSocket = std::move(listener->socket);
    FWakeRead = std::move(wake->readEnd);
    FWakeWrite = std::move(wake->writeEnd);
    FPort = listener->port;
    FAcceptThread = std::make_unique<std::thread>([this] { AcceptLoop(); });
    return FPort;
}

void TP2PFileListener::StopAccepting() {
    if (!FAcceptThread) {
        return;
    }
    const char stop = 1;
    platform::files::writeAll(FWakeWrite.get(), &stop, 1);
    // The descriptors may be reset only after the join, since the loop uses them until the byte
    // wakes it.
    FAcceptThread->join();
    FAcceptThread.reset();
    FSocket.reset();
    FWakeRead.reset();
    FWakeWrite.reset();
    FPort = 0;
}

void TP2PFileListener::Stop() {
    // Accepting ends first, so no connection can enter the list after CloseConnections has walked
    // it.
    StopAccepting();
    CloseConnections();
}

void TP2PFileListener::CloseConnections() {
    {
        std::lock_guard lock(FMutex);
        for (const auto& connection : FConnections) {
            connection->Close();
        }
    }
    // Joined after the lock is released: each ending thread takes FMutex in Untrack, so joining
    // under it would deadlock.
    FConnectionThreads.JoinAll();
}

void TP2PFileListener::AcceptLoop() {
    for (;;) {
        const auto wait = platform::tcp::waitForConnection(FSocket.get(), FWakeRead.get());
        if (wait == platform::tcp::WaitResult::Failed) {
            P2PLog(std::string("TCPServerP2PFileListenException : ") + std::strerror(errno));
            return;
        }
        if (wait == platform::tcp::WaitResult::Woken) {
            return;
        }
        auto accepted = platform::tcp::accept(FSocket.get());
        if (!accepted) {
            continue;
        }
        auto connection =
            std::make_shared<TP2PTcpStream>(std::move(accepted->socket), accepted->peer);
        {
            std::lock_guard lock(FMutex);
            // With a cap of 32, a connection that arrives while 32 are tracked is neither listed
            // nor given a thread.
            if (static_cast<int>(FConnections.size()) >= FSettings.MaxListenerConnections) {
                P2PLog("TCPServerP2PFileException : too many connections, dropped " +
                       connection->Peer());
                continue;
            }
            FConnections.push_back(connection);
        }
        // The timeout is copied here because a later Start may overwrite FSettings while this
        // thread still runs.
        FConnectionThreads.Start([this, connection, timeoutMs = FSettings.FirstHeaderTimeoutMs] {
            Serve(connection, timeoutMs);
            Untrack(connection);
        });
    }
}

void TP2PFileListener::Untrack(const std::shared_ptr<TP2PTcpStream>& connection) {
    std::lock_guard lock(FMutex);
    std::erase(FConnections, connection);
}

void TP2PFileListener::Serve(std::shared_ptr<TP2PTcpStream> connection, int firstHeaderTimeoutMs) {
    const std::string threadId = ThreadIdText();
    P2PLog("TCPServerP2PFileConnect : " + threadId);
    TP2PFileWorkPtr job;
    try {
        TP2PFileHeader::Bytes bytes;
        connection->ReadExact(bytes.data(), bytes.size(), firstHeaderTimeoutMs);
        const TP2PFileHeader first = TP2PFileHeader::Decode(bytes);
        P2PLog("TCPServerP2PFileExecute : " + threadId + " : " + first.Command + " : " +
               first.WorkId);
        // CALL looks for a sending job and READY for a receiving one; any other command leaves job
        // null, and the connection is just closed.
        if (first.Command == P2PFileCommand::Ready || first.Command == P2PFileCommand::Call) {
            const bool forSender = first.Command == P2PFileCommand::Call;
            job = FJobs.GetFileWorkInfoByHeader(forSender, first);
            if (!job) {
                P2PLog(std::string("TCPServerP2PFileExecute ") + (forSender ? "Send" : "Recv") +
                       " : Not Found P2PFileWorkInfo : " + first.Command + " : " + first.WorkId +
                       ", " + first.FromUid);
            }
        }
        // A job that turns the connection down is dropped here, so the ConnectionEnded call at the
        // end does not reach it.
        if (job && !job->AdmitListenerConnection(first, HostOf(connection->Peer()))) {
            job.reset();
        }
        if (job && !job->BindListenerConnection(connection)) {
            P2PLog("TCPServerP2PFileExecute : job " + first.WorkId + " is bound already");
            job.reset();
        }
        if (job) {
            RunBound(*job, *connection, first);
        }
    } catch (const std::exception& error) {
        P2PLog(std::string("TCPServerP2PFileExecute Error: ") + error.what());
    }
    // Reached after errors too: an exception out of RunBound leaves job set, so the job still
    // learns that its connection ended.
    connection->Close();
    P2PLog("TCPServerP2PFileDisconnect : " + threadId);
    if (job) {
        job->ConnectionEnded(true);
    }
}
