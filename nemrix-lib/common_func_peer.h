#pragma once
// Who is on the other end of a loopback TCP connection: the owning user and one process holding
// the socket, found through /proc. Works for any user's process when running as root, for the
// own user's processes otherwise.

#include <sys/types.h>

#include <string>

#include "common_type.h"

namespace nemrixlib {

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

Result<ConnectionOwner> CommonFuncFindConnectionOwner(const LoopbackConnection& connection);

}  // namespace nemrixlib
