#include "P2PByteStream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr std::size_t MinSendPiece = 4096;
constexpr std::size_t MaxSendPiece = 1 << 20;
constexpr int CancelCheckMs = 20;

std::size_t QuerySendBufferSize(int socket) {
    int size = 0;
    socklen_t length = sizeof(size);
    if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 || size <= 0) {
        return MinSendPiece;
    }
    return std::clamp<std::size_t>(static_cast<std::size_t>(size), MinSendPiece, MaxSendPiece);
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

bool SetBlocking(int socket, bool blocking) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) {
        return false;
    }
    return ::fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

std::optional<sockaddr_in> Resolve(const std::string& host, int port, std::string& failure) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        failure = "cannot resolve " + host + ": " + ::gai_strerror(result);
        return std::nullopt;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof(address));
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Waits for a non-blocking connect to finish; false on time-out, cancel or error.
bool WaitConnected(int socket, int timeoutMs, const std::function<bool()>& cancelled,
                   std::string& failure) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (cancelled && cancelled()) {
            failure = "cancelled";
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            failure = "timed out after " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        pollfd waiting{socket, POLLOUT, 0};
        const int ready =
            ::poll(&waiting, 1, static_cast<int>(std::min<long>(left, CancelCheckMs)));
        if (ready < 0 && errno != EINTR) {
            failure = ErrorText(errno);
            return false;
        }
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof(error);
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                failure = ErrorText(error);
                return false;
            }
            return true;
        }
    }
}

}  // namespace

TP2PTcpStream::TP2PTcpStream(platform::UniqueFd socket, std::string peer)
    : FSocket(std::move(socket)),
      FPeer(std::move(peer)),
      FSendPieceSize(QuerySendBufferSize(FSocket.get())) {
    const int on = 1;
    ::setsockopt(FSocket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

void TP2PTcpStream::WaitReadable(int timeoutMs) {
    if (timeoutMs < 0) {
        return;
    }
    pollfd waiting{FSocket.get(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        throw P2PStreamError("no data from " + FPeer + " within " + std::to_string(timeoutMs) +
                             " ms");
    }
}

void TP2PTcpStream::ReadExact(void* buffer, std::size_t size, int timeoutMs) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        WaitReadable(timeoutMs);
        done += ReadSome(bytes + done, size - done);
    }
}

std::size_t TP2PTcpStream::ReadSome(void* buffer, std::size_t size) {
    for (;;) {
        if (FClosed.load()) {
            throw P2PStreamError("connection to " + FPeer + " is closed");
        }
        const ssize_t got = ::recv(FSocket.get(), buffer, size, 0);
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            FClosed = true;
            throw P2PStreamError("connection closed by " + FPeer);
        }
        if (errno != EINTR) {
            FClosed = true;
            throw P2PStreamError("reading from " + FPeer + ": " + ErrorText(errno));
        }
    }
}

void TP2PTcpStream::WriteAll(const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        if (FClosed.load()) {
            throw P2PStreamError("connection to " + FPeer + " is closed");
        }
        const ssize_t sent = ::send(FSocket.get(), bytes + done, size - done, MSG_NOSIGNAL);
        if (sent >= 0) {
            done += static_cast<std::size_t>(sent);
        } else if (errno != EINTR) {
            FClosed = true;
            throw P2PStreamError("writing to " + FPeer + ": " + ErrorText(errno));
        }
    }
}

void TP2PTcpStream::Close() {
    // shutdown, not close: the descriptor stays valid for a thread still inside recv or send.
    if (!FClosed.exchange(true)) {
        ::shutdown(FSocket.get(), SHUT_RDWR);
    }
}

std::unique_ptr<TP2PTcpStream> P2PTcpConnect(const std::string& host, int port, int timeoutMs,
                                             const std::function<bool()>& cancelled,
                                             std::string& failure) {
    const auto address = Resolve(host, port, failure);
    if (!address) {
        return nullptr;
    }
    platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || !SetBlocking(socket.get(), false)) {
        failure = "cannot make a socket: " + ErrorText(errno);
        return nullptr;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
            0 &&
        errno != EINPROGRESS) {
        failure = ErrorText(errno);
        return nullptr;
    }
    if (!WaitConnected(socket.get(), timeoutMs, cancelled, failure) ||
        !SetBlocking(socket.get(), true)) {
        return nullptr;
    }
    return std::make_unique<TP2PTcpStream>(std::move(socket), host + ":" + std::to_string(port));
}
