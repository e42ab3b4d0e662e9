/*
 * Makes, accepts and uses IPv4 TCP sockets, and moves data between sockets and files. Listening
 * and connecting return owned descriptors, while the waiting and transfer functions take plain
 * ones and leave ownership with the caller. Failures come back as empty or negative results,
 * mostly with errno set, and interrupted system calls are repeated here. SocketToFile keeps a pipe
 * and a buffer across calls: it moves data inside the kernel through the pipe while that works,
 * and otherwise copies through the buffer.
 */
#include "TcpSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "FileIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

namespace platform::tcp {
namespace {

// Upper bound for one poll while connecting, and so roughly the delay before a cancellation is
// noticed.
constexpr int CancelCheckMs = 20;

bool setBlocking(int socket, bool blocking) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) {
        return false;
    }
    return ::fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

std::optional<sockaddr_in> resolve(const std::string& host, int port, std::string& failure) {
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
    // Only the first address found is used. The lookup was made without a service name, so the
    // port is filled in afterwards.
    std::memcpy(&address, found->ai_addr, sizeof(address));
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Waits for a non-blocking connect to finish; false on time-out, cancel or error.
bool waitConnected(int socket, int timeoutMs, const std::function<bool()>& cancelled,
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
        // With 50 ms left the polls last at most 20, 20 and about 10 ms, with the cancel check
        // between them. An interrupted poll goes round again, and the time left is computed anew
        // from the fixed deadline.
        const int ready =
            ::poll(&waiting, 1, static_cast<int>(std::min<long>(left, CancelCheckMs)));
        if (ready < 0 && errno != EINTR) {
            failure = std::strerror(errno);
            return false;
        }
        if (ready > 0) {
            // A socket also becomes writable when the connect has failed; SO_ERROR tells the two
            // outcomes apart.
            int error = 0;
            socklen_t length = sizeof(error);
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                failure = std::strerror(error);
                return false;
            }
            return true;
        }
    }
}

}  // namespace

std::optional<Listener> listen(const std::string& address, int port, int backlog) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        return std::nullopt;
    }
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        // inet_pton does not set errno for malformed text, so a reason is supplied for callers
        // that read it.
        errno = EINVAL;
        return std::nullopt;
    }
    socklen_t length = sizeof(local);
    // getsockname overwrites local with the address really bound, so that for port 0 the port
    // chosen by the kernel is returned.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        ::listen(socket.get(), backlog > 0 ? backlog : SOMAXCONN) != 0 ||
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return std::nullopt;
    }
    return Listener{std::move(socket), ntohs(local.sin_port)};
}

bool socketsAvailable() {
    return static_cast<bool>(UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
}

WaitResult waitForConnection(int listening, int wakeFd) {
    for (;;) {
        pollfd waiting[2] = {{listening, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WaitResult::Failed;
        }
        // The wake descriptor is looked at first, so a wake-up wins over a connection that arrives
        // at the same time. Nothing is read from it, so it stays readable for later waits.
        if (waiting[1].revents != 0) {
            return WaitResult::Woken;
        }
        if (waiting[0].revents != 0) {
            return WaitResult::Ready;
        }
    }
}

std::optional<Accepted> accept(int listening) {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    UniqueFd accepted(
        ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
    if (!accepted) {
        return std::nullopt;
    }
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
    return Accepted{std::move(accepted),
                    std::string(address) + ":" + std::to_string(ntohs(peer.sin_port))};
}

UniqueFd connect(const std::string& host, int port, int timeoutMs,
                 const std::function<bool()>& cancelled, std::string& failure) {
    // timeoutMs and cancelled govern the connecting alone; the name lookup before it runs to its
    // own end.
    const auto address = resolve(host, port, failure);
    if (!address) {
        return {};
    }
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || !setBlocking(socket.get(), false)) {
        failure = std::string("cannot make a socket: ") + std::strerror(errno);
        return {};
    }
    // On a non-blocking socket EINPROGRESS is the normal answer, and waitConnected sees the
    // attempt through. The socket is made blocking again afterwards for its later use.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
            0 &&
        errno != EINPROGRESS) {
        failure = std::strerror(errno);
        return {};
    }
    if (!waitConnected(socket.get(), timeoutMs, cancelled, failure) ||
        !setBlocking(socket.get(), true)) {
        return {};
    }
    return socket;
}

WaitResult waitReadable(int fd, int timeoutMs) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Hang-ups and socket errors count as Ready too, since poll reports them unasked; the receive
    // that follows then shows which it was.
    return ready > 0 ? WaitResult::Ready : ready == 0 ? WaitResult::TimedOut : WaitResult::Failed;
}

long receive(int fd, void* buffer, std::size_t size) {
    ssize_t got = 0;
    do {
        got = ::recv(fd, buffer, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

long sendSome(int fd, const void* buffer, std::size_t size) {
    ssize_t sent = 0;
    do {
        // MSG_NOSIGNAL turns a send to a closed connection into EPIPE; without it SIGPIPE would by
        // default end the process. Fewer bytes than asked for may be sent, so callers must go by
        // the result.
        sent = ::send(fd, buffer, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

long sendFile(int socket, int file, std::int64_t offset, std::size_t size) {
    // sendfile has no MSG_NOSIGNAL: SIGPIPE is held back for this thread and a pending one taken.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    // sendfile advances this local copy and leaves the file's own position alone.
    off_t position = static_cast<off_t>(offset);
    long sent = 0;
    do {
        sent = static_cast<long>(::sendfile(socket, file, &position, size));
    } while (sent < 0 && errno == EINTR);
    // Saved at once, because sigtimedwait below may change errno and the caller needs the reason
    // for the failed transfer.
    const int error = errno;
    if (sent < 0 && error == EPIPE) {
        const timespec noWait{};
        // The zero time-out only collects a signal that is already pending. This has to come
        // before the old mask is restored, or SIGPIPE would be delivered at that moment.
        while (::sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return sent;
}

namespace {

// As large as an unprivileged pipe may be, so one move takes what a read piece would.
constexpr int SplicePipeSize = 1 << 20;
constexpr std::size_t CopyPiece = 256 * 1024;

long spliceOnce(int from, int to, std::size_t size) {
    ssize_t moved = 0;
    do {
        moved = ::splice(from, nullptr, to, nullptr, size, SPLICE_F_MOVE);
    } while (moved < 0 && errno == EINTR);
    return moved;
}

}  // namespace

SocketToFile::Result SocketToFile::receive(int socket, int file, std::size_t size) {
    // The pipe is opened at the first call and again after closePipe. Once splices_ is false it
    // stays so, and this object copies from then on.
    if (splices_ && !pipeWrite_ && !openPipe()) {
        splices_ = false;
    }
    return splices_ ? spliceThrough(socket, file, size) : copyThrough(socket, file, size);
}

bool SocketToFile::openPipe() {
    auto pipe = files::makePipe();
    if (!pipe) {
        return false;
    }
    ::fcntl(pipe->writeEnd.get(), F_SETPIPE_SZ, SplicePipeSize);  // the default size will do too
    const int size = ::fcntl(pipe->writeEnd.get(), F_GETPIPE_SZ);
    if (size <= 0) {
        return false;
    }
    pipeRead_ = std::move(pipe->readEnd);
    pipeWrite_ = std::move(pipe->writeEnd);
    pipeSize_ = static_cast<std::size_t>(size);
    return true;
}

SocketToFile::Result SocketToFile::spliceThrough(int socket, int file, std::size_t size) {
    // The pipe is empty here, as every earlier call either emptied or closed it. Taking no more
    // than its size leaves room for the whole piece.
    const long arrived = spliceOnce(socket, pipeWrite_.get(), std::min(size, pipeSize_));
    if (arrived < 0 && errno == EINVAL) {
        splices_ = false;
        closePipe();
        // With EINVAL nothing has left the socket, so the copy can start over with the full size.
        return copyThrough(socket, file, size);
    }
    if (arrived <= 0) {
        return {arrived, false};
    }
    auto left = static_cast<std::size_t>(arrived);
    while (left > 0) {
        // The file may take the piece in parts: of 100000 bytes a first move of 65536 leaves 34464
        // for the next round.
        const long moved = spliceOnce(pipeRead_.get(), file, left);
        if (moved > 0) {
            left -= static_cast<std::size_t>(moved);
            continue;
        }
        // A move of nothing while bytes remain sets no errno, so it is reported as an input/output
        // error.
        const int error = moved < 0 ? errno : EIO;
        // A file opened for appending, or on a file system without splice, takes plain writes.
        const bool drained = error == EINVAL && drainPipe(file, left);
        splices_ = splices_ && error != EINVAL;
        // After a failure what is still in the pipe goes with it: the transfer ends there.
        closePipe();
        if (drained) {
            return {arrived, false};
        }
        // For EINVAL the drain was tried, and errno is not overwritten with the refusal of splice,
        // which is not why the transfer failed.
        if (error != EINVAL) {
            errno = error;
        }
        return {-1, true};
    }
    return {arrived, false};
}

void SocketToFile::closePipe() {
    pipeRead_.reset();
    pipeWrite_.reset();
}

bool SocketToFile::drainPipe(int file, std::size_t size) {
    buffer_.resize(CopyPiece);
    while (size > 0) {
        // Reads no more than the bytes known to be in the pipe. This object still holds the write
        // end, so reading beyond them would block instead of reporting the end.
        const ssize_t got = ::read(pipeRead_.get(), buffer_.data(), std::min(size, CopyPiece));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            errno = EIO;
        }
        if (got <= 0 || !files::writeAll(file, buffer_.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

SocketToFile::Result SocketToFile::copyThrough(int socket, int file, std::size_t size) {
    buffer_.resize(CopyPiece);
    // The namespace is needed because the member function receive hides the free one. A result of
    // 0 means the peer has finished sending, and the flag returned with it stays false because the
    // file is not at fault.
    const long got = tcp::receive(socket, buffer_.data(), std::min(size, CopyPiece));
    if (got <= 0) {
        return {got, false};
    }
    if (!files::writeAll(file, buffer_.data(), static_cast<std::size_t>(got))) {
        return {-1, true};
    }
    return {got, false};
}

// Ends both directions but leaves the descriptor open for its owner to close; a thread blocked in
// receive on it wakes up.
void shutdown(int fd) {
    ::shutdown(fd, SHUT_RDWR);
}

std::size_t sendBufferSize(int fd) {
    int size = 0;
    socklen_t length = sizeof(size);
    if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 || size <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(size);
}

void disableNagle(int fd) {
    // Small writes then go out at once instead of waiting for earlier data to be acknowledged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

}  // namespace platform::tcp
