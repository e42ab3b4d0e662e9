/*
 * Carries one message from one process to another over a Unix stream socket and brings back a
 * 64-bit answer. send() and Receiver::serveOne() are the two halves of a single exchange: connect,
 * uid check, an 8-byte header with the payload behind it, then an 8-byte answer. Both sides derive
 * the socket path from the class name through socketPath(), so equal names meet at the same file.
 * Reads and writes are tried first and fall back to poll() when the socket is not ready, against a
 * deadline fixed beforehand, so many small waits cannot add up beyond it.
 */
#include "HandOver.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "SpecialFolders.h"
#include "UniqueFd.h"

namespace platform::handover {
namespace {

using Clock = std::chrono::steady_clock;

// The receiver runs inside an event loop: a sender that connects but goes silent may hold it
// only this long.
constexpr std::chrono::milliseconds ReceiverIoWait{1000};

constexpr std::size_t HeaderBytes = 8;  // kind (u32), length (u32), little-endian
constexpr std::size_t AnswerBytes = 8;  // answer (i64), little-endian

// Shifting instead of copying memory gives the same bytes on every host: with Size 4, 0x01020304
// becomes 04 03 02 01. Bits beyond Size bytes are dropped, so the caller must know that the value
// fits.
template <std::size_t Size>
void encodeLittleEndian(std::uint64_t value, char* out) {
    for (std::size_t i = 0; i < Size; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

template <std::size_t Size>
std::uint64_t decodeLittleEndian(const char* in) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < Size; ++i) {
        // The step through unsigned char matters where char is signed: 0xff would otherwise widen
        // to all ones and overwrite every higher byte in the OR.
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    }
    return value;
}

// An exception from the folder lookup passes through here: send() turns it into std::nullopt,
// while the Receiver constructor lets it reach its caller.
std::string socketPath(std::string_view className) {
    return folders::privateRuntimeFile(std::string(className) + ".sock").string();
}

std::optional<sockaddr_un> addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, because the terminating zero needs a place: with Linux's 108-byte
    // sun_path the longest usable path has 107 characters.
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int connectTo(int fd, const sockaddr_un& address) {
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Waits for events on fd until deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        // Worked out anew on each round, so a stream of signals cannot stretch the wait. The cast
        // truncates, so less than one millisecond left counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watch{fd, events, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        // poll() also reports hang-ups and errors here, so true means only that the next send or
        // recv will not have to wait; that call then finds out what happened.
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Returns true only when every byte was taken by the kernel; after false, part of the data may
// already be on its way. The deadline is looked at only when the socket's buffer is full.
bool writeAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process. MSG_DONTWAIT is needed because send() uses a blocking
        // socket.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Fills exactly size bytes or fails; a size of zero succeeds without touching the socket, which is
// how an empty payload gets through.
bool readAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, MSG_DONTWAIT);
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline)) {
                return false;
            }
        } else {
            // Also reached when recv returns 0: the peer closed before the promised bytes were
            // complete, so a cut-off frame counts as a failure.
            return false;
        }
    }
    return true;
}

// Only the same user may talk to us, in either direction.
bool peerIsSameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel records these credentials itself, so the peer cannot choose them in what it
    // sends. A failed query counts as a foreign user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

std::runtime_error receiverError(const std::string& path, std::string_view problem) {
    return std::runtime_error("hand-over receiver " + path + ": " + std::string(problem));
}

// A socket file whose receiver died refuses connections: remove it. A live receiver's is kept.
void removeStaleSocket(const std::string& path, const sockaddr_un& address) {
    struct stat info {};
    // lstat looks at the entry itself and does not follow a symbolic link. If there is nothing to
    // look at, bind() gets its try and reports its own error.
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (!S_ISSOCK(info.st_mode)) {
        throw receiverError(path, "exists and is not a socket");
    }
    // Non-blocking, so that a live receiver with a full queue makes connect fail at once with
    // EAGAIN instead of stalling this constructor.
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe) {
        throw receiverError(path, std::string("cannot probe: ") + std::strerror(errno));
    }
    // Only ECONNREFUSED proves that nobody listens. A successful connect and every other error
    // count as a live receiver and leave the file alone; the probe then closes without a frame,
    // which the other side's serveOne() answers with false.
    if (connectTo(probe.get(), address) != 0 && errno == ECONNREFUSED) {
        ::unlink(path.c_str());
        return;
    }
    throw receiverError(path, "another receiver listens there");
}

}  // namespace

// Every failure ends in std::nullopt, whatever the cause. It does not prove that the handler never
// ran: the receiver may have taken the message and answered after the deadline.
std::optional<std::int64_t> send(std::string_view className, const Message& message,
                                 std::chrono::milliseconds timeout) {
    // The same bound that serveOne() applies, checked before any connection is made; it also
    // guarantees that the length fits the header's 32 bits.
    if (message.bytes.size() > MaxFrameBytes) {
        return std::nullopt;
    }
    std::optional<sockaddr_un> address;
    try {
        address = addressOf(socketPath(className));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!address) {
        return std::nullopt;
    }
    UniqueFd channel(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!channel) {
        return std::nullopt;
    }
    // A blocking connect waits at most this long when the receiver's queue is full (a zero
    // time-out would mean no limit at all).
    timeout = std::max(timeout, std::chrono::milliseconds(1));
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval connectWait{static_cast<time_t>(timeout.count() / 1000),
                        static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(channel.get(), SOL_SOCKET, SO_SNDTIMEO, &connectWait, sizeof connectWait);
    // Taken before connecting, so time spent waiting in the receiver's queue is no longer
    // available for the frame and the answer.
    const auto deadline = Clock::now() + timeout;
    if (connectTo(channel.get(), *address) != 0 || !peerIsSameUser(channel.get())) {
        return std::nullopt;
    }
    // Kind 2 with the payload "abc" gives 02 00 00 00, 03 00 00 00, 61 62 63.
    std::string frame(HeaderBytes, '\0');
    encodeLittleEndian<4>(message.kind, frame.data());
    encodeLittleEndian<4>(message.bytes.size(), frame.data() + 4);
    frame += message.bytes;
    std::array<char, AnswerBytes> answer{};
    if (!writeAll(channel.get(), frame.data(), frame.size(), deadline) ||
        !readAll(channel.get(), answer.data(), answer.size(), deadline)) {
        return std::nullopt;
    }
    // The round trip through an unsigned value keeps negative answers: -1 travels as eight 0xff
    // bytes and comes back as -1.
    return static_cast<std::int64_t>(decodeLittleEndian<AnswerBytes>(answer.data()));
}

Receiver::Receiver(std::string_view className) : socketPath_(socketPath(className)) {
    const auto address = addressOf(socketPath_);
    if (!address) {
        throw receiverError(socketPath_, "path too long for a local socket");
    }
    removeStaleSocket(socketPath_, *address);
    // Held by UniqueFd until the last step, because the destructor does not run when a constructor
    // throws. Non-blocking, so that serveOne() returns at once when no sender is waiting.
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) {
        throw receiverError(socketPath_,
                            std::string("cannot make socket: ") + std::strerror(errno));
    }
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
        0) {
        throw receiverError(socketPath_, std::string("cannot bind: ") + std::strerror(errno));
    }
    ::chmod(socketPath_.c_str(), S_IRUSR | S_IWUSR);
    if (::listen(listener.get(), SOMAXCONN) != 0) {
        // Saved first, since unlink may overwrite errno. The file has to go here because bind()
        // has already created it.
        const int listenErrno = errno;
        ::unlink(socketPath_.c_str());
        throw receiverError(socketPath_,
                            std::string("cannot listen: ") + std::strerror(listenErrno));
    }
    fd_ = listener.release();
}

// Unlinked before closing: once closed, a newcomer may bind the same path.
Receiver::~Receiver() {
    ::unlink(socketPath_.c_str());
    ::close(fd_);
}

// True once the handler ran, even when the sender left before reading the answer.
bool Receiver::serveOne(const Handler& handler) {
    UniqueFd peer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer || !peerIsSameUser(peer.get())) {
        return false;
    }
    // One deadline covers header and payload together, so a sender that trickles bytes gains no
    // extra time.
    const auto deadline = Clock::now() + ReceiverIoWait;
    std::array<char, HeaderBytes> header{};
    if (!readAll(peer.get(), header.data(), header.size(), deadline)) {
        return false;
    }
    Message message;
    message.kind = static_cast<std::uint32_t>(decodeLittleEndian<4>(header.data()));
    const auto length = decodeLittleEndian<4>(header.data() + 4);
    // Must come before the resize: the length is the sender's claim and could ask for almost 4
    // GiB.
    if (length > MaxFrameBytes) {
        return false;
    }
    message.bytes.resize(length);
    if (!readAll(peer.get(), message.bytes.data(), message.bytes.size(), deadline)) {
        return false;
    }
    std::array<char, AnswerBytes> answer{};
    encodeLittleEndian<AnswerBytes>(static_cast<std::uint64_t>(handler(message)), answer.data());
    // A fresh deadline, as the handler may have used up the first one. The result is dropped
    // because the handler's work is done either way.
    writeAll(peer.get(), answer.data(), answer.size(), Clock::now() + ReceiverIoWait);
    return true;
}

}  // namespace platform::handover
