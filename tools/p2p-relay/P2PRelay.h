#pragma once
// A stand-in for the transfer relay server, on loopback. Each connection's first 203-byte header
// names its transfer; two connections whose work ids match and whose uids cross are paired and
// their bytes piped both ways. Of the two opening headers only the receiver's CALL goes on (to
// the sender): the sender's READY only asks for the first entry, which the CALL has already
// asked for, so forwarding it would make the receiver ask twice.

#include "UniqueFd.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace p2prelay {

class P2PRelay {
public:
    static constexpr int firstHeaderTimeoutMs = 10000;
    static constexpr std::size_t maxConnections = 64;

    // Listens on 127.0.0.1:port (0: a free one); throws std::runtime_error when it cannot.
    explicit P2PRelay(int port = 0);
    ~P2PRelay();
    P2PRelay(const P2PRelay&) = delete;
    P2PRelay& operator=(const P2PRelay&) = delete;

    int port() const { return port_; }

private:
    struct Waiting {
        int socket;
        std::string header;
    };
    void acceptLoop();
    void serve(int socket);
    void pair(int first, const std::string& firstHeader, int second,
              const std::string& secondHeader);

    platform::UniqueFd listen_;
    platform::UniqueFd wakeRead_, wakeWrite_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Waiting> waiting_;  // work id -> the first connection
    std::vector<platform::UniqueFd> sockets_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace p2prelay
