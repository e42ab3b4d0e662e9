#pragma once
// Who is on the other end of a loopback TCP connection: the owning user and one process holding
// the socket, found through /proc. Works for any user's process when running as root, for the
// own user's processes otherwise. Also who listens on a loopback port.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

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

// The owners of the sockets that listen on port and would take a connection to address (an IPv4
// or IPv6 address such as "127.0.0.1" or "::1"): those bound to the address itself or to its
// family's wildcard, and for IPv4 also IPv6 ones bound to the mapped address or to "::". Empty
// when nothing listens there; std::nullopt with error set when address is no IP address.
std::optional<std::vector<uid_t>> findListenerOwners(const std::string& address, int port,
                                                     std::string& error);

}  // namespace platform::peer
