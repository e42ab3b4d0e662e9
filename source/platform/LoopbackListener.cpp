/*
 * Accepts TCP connections on one bound address and runs a handler for each on a detached thread.
 * serve() enters every accepted descriptor in open_ and counts it in running_; when the handler is
 * through, its thread calls finished(), which closes the descriptor and wakes those waiting on
 * allDone_. mutex_ guards open_, running_ and stopping_. stop() only shuts sockets down, which
 * wakes blocked calls, and leaves the closing to their owners. The destructor waits until running_
 * is zero, because the threads still use the listener.
 */
#include "LoopbackListener.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace platform {
namespace {

// Returns the address as text and the port, in host byte order, through the reference. Any family
// other than AF_INET6 is read as IPv4.
std::string addressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    return text;
}

int millisecondsUntil(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cap keeps a far deadline within poll()'s int: one two minutes away is waited for in
    // slices of 60 seconds, with waitFor() looping between them.
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 60000));
}

}  // namespace

StreamConnection::StreamConnection(int fd, std::string peerAddress, int peerPort,
                                   std::string localAddress, int localPort)
    : fd_(fd),
      peerAddress_(std::move(peerAddress)),
      peerPort_(peerPort),
      localAddress_(std::move(localAddress)),
      localPort_(localPort) {}

// Polls at least once even when the deadline has passed, so data that is already there is still
// found.
bool StreamConnection::waitFor(short events, Deadline deadline) const {
    for (;;) {
        pollfd entry{fd_, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0) {
            return true;
        }
        // A zero from poll() is not yet the deadline: the slice may have been capped, or a
        // remainder such as 0.4 ms truncated to 0. The clock decides.
        if (ready == 0 && std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The accepted socket is a blocking one, so the wait for POLLIN is what applies the deadline. The
// size must not be zero, or the result would look like the end of the stream.
long StreamConnection::readSome(char* buffer, std::size_t size, Deadline deadline) {
    for (;;) {
        if (!waitFor(POLLIN, deadline)) {
            return -1;
        }
        const ssize_t got = ::recv(fd_, buffer, size, 0);
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (errno != EINTR && errno != EAGAIN) {
            return -1;
        }
    }
}

bool StreamConnection::writeAll(std::string_view bytes, Deadline deadline) {
    // Sends first and waits only when the socket is full: an answer usually fits at once.
    while (!bytes.empty()) {
        // Without MSG_DONTWAIT this call could block past the deadline; MSG_NOSIGNAL keeps a
        // vanished peer from raising SIGPIPE.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN) {
            if (!waitFor(POLLOUT, deadline)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void StreamConnection::closeGently(std::size_t maxBytes, Deadline deadline) {
    ::shutdown(fd_, SHUT_WR);
    char buffer[16 * 1024];
    // The limit is tested before each read, so the last one may overshoot it: with maxBytes 20000,
    // two full reads drain 32768 bytes. The descriptor stays open here; finished() closes it after
    // the handler returns.
    for (std::size_t drained = 0; drained < maxBytes;) {
        const long got = readSome(buffer, sizeof buffer, deadline);
        if (got <= 0) {
            return;
        }
        drained += static_cast<std::size_t>(got);
    }
}

LoopbackListener::LoopbackListener(const std::string& address, int port) {
    sockaddr_storage bound{};
    socklen_t length = 0;
    // A colon occurs in every IPv6 address and in no IPv4 one, so it picks the family; inet_pton
    // then rejects whatever is not an address, host names included.
    if (address.find(':') != std::string::npos) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(bound);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof v6;
        if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) != 1) {
            throw std::runtime_error("not an address: " + address);
        }
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(bound);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof v4;
        if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) != 1) {
            throw std::runtime_error("not an address: " + address);
        }
    }
    socket_.reset(::socket(bound.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Both options must be set before bind(). IPV6_V6ONLY keeps an IPv6 socket from taking IPv4
    // connections too, and SO_REUSEADDR lets a restart bind while old connections linger in
    // TIME_WAIT.
    const int on = 1;
    if (bound.ss_family == AF_INET6) {
        ::setsockopt(socket_.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!socket_ || ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&bound), length) != 0 ||
        ::listen(socket_.get(), SOMAXCONN) != 0) {
        throw std::runtime_error("listen tcp " + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(errno));
    }
    // Asked back from the kernel because port 0 lets it choose; only the port is kept, the text is
    // discarded.
    sockaddr_storage actual{};
    socklen_t actualLength = sizeof actual;
    ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&actual), &actualLength);
    addressText(actual, port_);
}

LoopbackListener::~LoopbackListener() {
    stop();
    std::unique_lock lock(mutex_);
    allDone_.wait(lock, [this] { return running_ == 0; });
}

bool LoopbackListener::serve(const Handler& handler, std::size_t maxConnections) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        UniqueFd accepted(::accept4(socket_.get(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                    SOCK_CLOEXEC));
        std::unique_lock lock(mutex_);
        // Looked at before the accept error, because stop() makes accept4 fail on purpose. A
        // connection accepted in that same moment is closed by UniqueFd without reaching a
        // handler.
        if (stopping_) {
            allDone_.wait(lock, [this] { return running_ == 0; });
            return true;
        }
        if (!accepted) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                lock.unlock();
                // When descriptors have run out, the connection stays queued and accept4 would
                // fail again at once, so a short pause prevents a busy loop. The mutex is free
                // meanwhile, so finished() can close one.
                if (errno != EINTR && errno != ECONNABORTED) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                continue;
            }
            // Returns without waiting for handlers that still run; the destructor does that.
            return false;
        }
        if (running_ >= maxConnections) {
            continue;  // closed at once: the peer sees the connection end
        }
        const int on = 1;
        ::setsockopt(accepted.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        ::getsockname(accepted.get(), reinterpret_cast<sockaddr*>(&local), &localLength);
        int peerPort = 0, localPort = 0;
        // make_shared takes the ports by reference and reads them after both addressText() calls
        // have filled them. Passing them by value in this same expression would depend on the
        // order of evaluation.
        auto connection =
            std::make_shared<StreamConnection>(accepted.get(), addressText(peer, peerPort),
                                               peerPort, addressText(local, localPort), localPort);
        // Released only now, so that a throw above still closes the descriptor. From here on
        // finished() is what closes it.
        const int fd = accepted.release();
        open_.insert(fd);
        ++running_;
        // The thread gets its own copy of the handler, but whatever that handler refers to must
        // outlive all connections.
        std::thread([this, fd, connection, handler] {
            // An exception leaving a thread would terminate the process, and finished() would be
            // skipped.
            try {
                handler(*connection);
            } catch (...) {
            }
            finished(fd);
        }).detach();
    }
}

// Erasing and closing happen under one lock. Otherwise stop() could shut down a number that the
// kernel has already given to another connection.
void LoopbackListener::finished(int fd) {
    std::lock_guard lock(mutex_);
    open_.erase(fd);
    ::close(fd);
    --running_;
    // Notified with the mutex held, so a waiting destructor cannot go on and destroy the condition
    // variable during this call.
    allDone_.notify_all();
}

void LoopbackListener::stop() {
    std::lock_guard lock(mutex_);
    // Set under the same lock that serve() takes before registering a connection, so each one is
    // either in open_ for the loop below or turned away by serve().
    stopping_ = true;
    ::shutdown(socket_.get(), SHUT_RDWR);
    for (const int fd : open_) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace platform
