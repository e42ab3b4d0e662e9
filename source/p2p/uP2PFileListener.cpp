#include "uP2PFileListener.h"

#include "P2PLog.h"
#include "uP2PFileWorkInfo.h"
#include "uP2PFileWorkManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

std::string ThreadIdText() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

platform::UniqueFd BindListening(const std::string& address, int port, int& boundPort) {
    platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        return {};
    }
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        return {};
    }
    socklen_t length = sizeof(local);
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length);
    boundPort = ntohs(local.sin_port);
    return socket;
}

void Pause(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

const char* RoleText(const TP2PFileWorkInfo& job) {
    return job.IsSendRole() ? "True" : "False";
}

// The listening side's turns on a bound connection, until the last step or the job's end.
void RunBound(TP2PFileWorkInfo& job, IP2PByteStream& connection, const TP2PFileHeader& first) {
    const TP2PFilePacing& pacing = job.Settings().Pacing;
    bool more = job.DoWork(&first);
    while (more) {
        Pause(pacing.ListenerTurnMs);
        if (job.IsDestroyed() || job.IsEnded()) {
            P2PLog(std::string("TCPServerP2PFileExecute End ") +
                   (job.IsDestroyed() ? "#1 : " : "#2 : ") + RoleText(job));
            connection.Close();
            return;
        }
        more = job.DoWork(nullptr);
    }
    P2PLog(std::string("TCPServerP2PFileExecute End : ") + RoleText(job));
    Pause(pacing.EndLingerMs);
    connection.Close();
}

}  // namespace

TP2PFileListener::TP2PFileListener(TP2PFileWorkManagerClass& jobs) : FJobs(jobs) {}

int TP2PFileListener::Start(const TP2PFileSettings& settings) {
    if (IsActive()) {
        return Port();
    }
    int port = 0;
    platform::UniqueFd socket = BindListening(settings.ListenAddress, settings.P2PPort, port);
    if (!socket && errno == EADDRINUSE) {
        socket = BindListening(settings.ListenAddress, 0, port);
    }
    int wake[2];
    if (!socket || ::pipe2(wake, O_CLOEXEC) != 0) {
        P2PLog("ActiveServerP2PFile Error: cannot listen on " + settings.ListenAddress + ":" +
               std::to_string(settings.P2PPort) + ": " + std::strerror(errno));
        return 0;
    }
    FSettings = settings;
    FSocket = std::move(socket);
    FWakeRead.reset(wake[0]);
    FWakeWrite.reset(wake[1]);
    FPort = port;
    FAcceptThread = std::make_unique<std::thread>([this] { AcceptLoop(); });
    return port;
}

void TP2PFileListener::Stop() {
    if (!FAcceptThread) {
        return;
    }
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWakeWrite.get(), &stop, 1);
    FAcceptThread->join();
    FAcceptThread.reset();
    FSocket.reset();
    {
        std::lock_guard lock(FMutex);
        for (const auto& connection : FConnections) {
            connection->Close();
        }
    }
    FConnectionThreads.JoinAll();
    FWakeRead.reset();
    FWakeWrite.reset();
    FPort = 0;
}

void TP2PFileListener::AcceptLoop() {
    for (;;) {
        pollfd waiting[2] = {{FSocket.get(), POLLIN, 0}, {FWakeRead.get(), POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0 && errno != EINTR) {
            P2PLog(std::string("TCPServerP2PFileListenException : ") + std::strerror(errno));
            return;
        }
        if (waiting[1].revents != 0) {
            return;
        }
        if (waiting[0].revents == 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        platform::UniqueFd accepted(
            ::accept4(FSocket.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
        if (!accepted) {
            continue;
        }
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
        auto connection = std::make_shared<TP2PTcpStream>(
            std::move(accepted), std::string(address) + ":" + std::to_string(ntohs(peer.sin_port)));
        {
            std::lock_guard lock(FMutex);
            if (static_cast<int>(FConnections.size()) >= FSettings.MaxListenerConnections) {
                P2PLog("TCPServerP2PFileException : too many connections, dropped " +
                       connection->Peer());
                continue;
            }
            FConnections.push_back(connection);
        }
        FConnectionThreads.Start([this, connection] {
            Serve(connection);
            Untrack(connection);
        });
    }
}

void TP2PFileListener::Untrack(const std::shared_ptr<TP2PTcpStream>& connection) {
    std::lock_guard lock(FMutex);
    std::erase(FConnections, connection);
}

void TP2PFileListener::Serve(std::shared_ptr<TP2PTcpStream> connection) {
    const std::string threadId = ThreadIdText();
    P2PLog("TCPServerP2PFileConnect : " + threadId);
    TP2PFileWorkPtr job;
    try {
        TP2PFileHeader::Bytes bytes;
        connection->ReadExact(bytes.data(), bytes.size(), FSettings.FirstHeaderTimeoutMs);
        const TP2PFileHeader first = TP2PFileHeader::Decode(bytes);
        P2PLog("TCPServerP2PFileExecute : " + threadId + " : " + first.Command + " : " +
               first.WorkId);
        if (first.Command == P2PFileCommand::Ready || first.Command == P2PFileCommand::Call) {
            const bool forSender = first.Command == P2PFileCommand::Call;
            job = FJobs.GetFileWorkInfoByHeader(forSender, first);
            if (!job) {
                P2PLog(std::string("TCPServerP2PFileExecute ") + (forSender ? "Send" : "Recv") +
                       " : Not Found P2PFileWorkInfo : " + first.Command + " : " + first.WorkId +
                       ", " + first.FromUid);
            }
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
    connection->Close();
    P2PLog("TCPServerP2PFileDisconnect : " + threadId);
    if (job) {
        job->ConnectionEnded(true);
    }
}
