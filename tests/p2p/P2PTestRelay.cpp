/*
 * Joins two loopback connections that name the same work id and copies bytes between them until
 * either side stops. Each accepted socket gets a thread that reads one fixed-size header; the
 * first to arrive is stored in FWaiting and its thread ends, while the second one's thread does
 * the matching and the copying. FMutex guards the sockets, threads, waiting entries and pair
 * count. Stored sockets are closed only in the destructor, after all threads are joined, so a
 * descriptor number cannot be reused while a thread still works with it.
 */
#include "P2PTestRelay.h"

#include "uP2PFileHeader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace p2ptest {

namespace {

// TCP may deliver a header in pieces, so this loops until it is whole. An early close and an error
// both give false.
bool ReadAll(int socket, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::recv(socket, buffer + done, size - done, 0);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int socket, const char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t sent = ::send(socket, buffer + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Copies one direction. At the end it shuts down both sockets, which wakes the opposite Pump from
// its blocking recv.
void Pump(int from, int to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
        if (got <= 0 || !WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) {
            break;
        }
    }
    ::shutdown(from, SHUT_RDWR);
    ::shutdown(to, SHUT_RDWR);
}

// Fields are padded with zero bytes. One that fills its width has none, and find then returns
// npos, which keeps the full value.
std::string Field(const std::string& header, std::size_t offset, std::size_t width) {
    const std::string value = header.substr(offset, width);
    return value.substr(0, value.find('\0'));
}

}  // namespace

TP2PTestRelay::TP2PTestRelay() {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("relay cannot listen");
    }
    FPort = ntohs(local.sin_port);
    FThreads.emplace_back([this] { AcceptLoop(); });
}

TP2PTestRelay::~TP2PTestRelay() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
        for (const int socket : FSockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    ::shutdown(FListen, SHUT_RDWR);
    // The accept thread may add threads while others are being joined, so batches are taken until
    // none is left. Joining happens outside the lock because those threads need it themselves.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(FMutex);
            threads.swap(FThreads);
        }
        if (threads.empty()) {
            break;
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    for (const int socket : FSockets) {
        ::close(socket);
    }
    ::close(FListen);
}

int TP2PTestRelay::Pairs() const {
    std::lock_guard lock(FMutex);
    return FPairs;
}

void TP2PTestRelay::AcceptLoop() {
    for (;;) {
        const int socket = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            return;
        }
        std::lock_guard lock(FMutex);
        // The destructor has already shut down the listed sockets, so one added now would leave
        // its thread blocked.
        if (FStopping) {
            ::close(socket);
            return;
        }
        FSockets.push_back(socket);
        FThreads.emplace_back([this, socket] {
            std::string header(P2PFileHeaderSize, '\0');
            if (!ReadAll(socket, header.data(), header.size())) {
                return;
            }
            const std::string workId = Field(header, 0, 25);
            std::unique_lock lock(FMutex);
            const auto waiting = FWaiting.find(workId);
            if (waiting == FWaiting.end()) {
                FWaiting[workId] = {socket, header};
                return;
            }
            const auto [other, otherHeader] = waiting->second;
            FWaiting.erase(waiting);
            if (Field(otherHeader, 25, 25) != Field(header, 50, 25)) {
                return;
            }
            // Counted under the lock, which is then released because Pair lasts for the whole
            // transfer.
            ++FPairs;
            lock.unlock();
            Pair(other, otherHeader, socket, header);
        });
    }
}

// The side whose header says CALL is the receiver. Only that header is passed on, to the sender;
// the other served for matching alone.
void TP2PTestRelay::Pair(int first, const std::string& firstHeader, int second,
                         const std::string& secondHeader) {
    const bool firstIsReceiver = Field(firstHeader, 75, 11) == P2PFileCommand::Call;
    const int receiver = firstIsReceiver ? first : second;
    const int sender = firstIsReceiver ? second : first;
    const std::string& call = firstIsReceiver ? firstHeader : secondHeader;
    if (!WriteAll(sender, call.data(), call.size())) {
        return;
    }
    std::thread back([sender, receiver] { Pump(sender, receiver); });
    Pump(receiver, sender);
    back.join();
}

}  // namespace p2ptest
