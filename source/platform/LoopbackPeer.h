#pragma once
// Who is on the other end of a loopback TCP connection: the owning user and one process holding
// the socket, found through /proc. Works for any user's process when running as root, for the
// own user's processes otherwise.

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::peer {

struct LoopbackConnection {
    std::string peerAddress;  // as the server saw it: "127.0.0.1", "::1"
    int peerPort = 0;
    std::string localAddress;
    int localPort = 0;
};

struct ConnectionOwner {
    uid_t uid = 0;
    pid_t pid = 0;
};

// The owner of the caller's end; std::nullopt with error set (what was not found) otherwise.
std::optional<ConnectionOwner> findConnectionOwner(const LoopbackConnection& connection,
                                                   std::string& error);

}  // namespace platform::peer
