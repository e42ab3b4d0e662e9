#pragma once
// TCP over IPv4 on blocking sockets: listen, wait for and accept connections, connect with a
// time-out, wait for data, read and write, shut down from another thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "UniqueFd.h"

namespace platform::tcp {

struct Listener {
    UniqueFd socket;
    int port = 0;  // the port it got
};

// Listens on address:port (port 0: a free one) with a backlog (0: the system's maximum);
// std::nullopt with errno set on failure.
std::optional<Listener> listen(const std::string& address, int port, int backlog = 0);

// True when a socket can be made at all.
bool socketsAvailable();

enum class WaitResult { Ready, Woken, TimedOut, Failed };  // Failed leaves errno set

// Waits until listening has a connection (Ready) or wakeFd is readable (Woken); for ever.
WaitResult waitForConnection(int listening, int wakeFd);

struct Accepted {
    UniqueFd socket;
    std::string peer;  // "address:port"
};
// One connection waiting on the listening socket; std::nullopt when none could be taken.
std::optional<Accepted> accept(int listening);

// Connects to host:port within timeoutMs, asking cancelled every few milliseconds while it
// waits; an empty descriptor with failure set (cannot resolve, refused, timed out, cancelled).
UniqueFd connect(const std::string& host, int port, int timeoutMs,
                 const std::function<bool()>& cancelled, std::string& failure);

// Waits until fd has data or its end arrived (Ready), up to timeoutMs (negative: for ever).
WaitResult waitReadable(int fd, int timeoutMs);

// One receive (interrupted calls are repeated): the byte count, 0 at the peer's end, -1 with
// errno set on failure.
long receive(int fd, void* buffer, std::size_t size);
// One send without SIGPIPE (interrupted calls are repeated): the byte count or -1 with errno set.
long sendSome(int fd, const void* buffer, std::size_t size);

// One sendfile of up to size bytes of the open file from offset to the socket, without SIGPIPE
// (interrupted calls are repeated): the byte count, 0 at the file's end, -1 with errno set.
long sendFile(int socket, int file, std::int64_t offset, std::size_t size);

// Moves what arrives on a socket into a file through a pipe of its own (splice), so the bytes
// are not copied through the caller; where a file takes no splice, it reads and writes them.
// One thread at a time.
class SocketToFile {
public:
    struct Result {
        long bytes = 0;           // moved into the file; 0 at the peer's end, -1 on failure
        bool fileFailed = false;  // the failure (errno set) is the file's, not the socket's
    };

    // Waits for data as receive does and appends up to size bytes of it to file at its
    // position (interrupted calls are repeated). What has come is in the file on return.
    Result receive(int socket, int file, std::size_t size);

private:
    bool openPipe();
    void closePipe();
    Result spliceThrough(int socket, int file, std::size_t size);
    Result copyThrough(int socket, int file, std::size_t size);
    bool drainPipe(int file, std::size_t size);

    UniqueFd pipeRead_, pipeWrite_;
    std::size_t pipeSize_ = 0;
    bool splices_ = true;
    std::vector<char> buffer_;
};

// Ends both directions; a thread blocked in receive or send on fd returns at once.
void shutdown(int fd);

// The send buffer's size; 0 when it cannot be read.
std::size_t sendBufferSize(int fd);
void disableNagle(int fd);

}  // namespace platform::tcp
