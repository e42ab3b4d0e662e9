#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform::peer {
namespace {

// The kernel prints each 32-bit word of an address as it lies in memory, then ":" and the port.
std::optional<std::string> procNetEndpoint(const std::string& address, int port) {
    char text[64];
    in_addr v4{};
    in6_addr v6{};
    std::string words;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        std::snprintf(text, sizeof text, "%08X", v4.s_addr);
        words = text;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        for (int word = 0; word < 4; ++word) {
            std::uint32_t value = 0;
            std::memcpy(&value, v6.s6_addr + word * 4, sizeof value);
            std::snprintf(text, sizeof text, "%08X", value);
            words += text;
        }
    } else {
        return std::nullopt;
    }
    std::snprintf(text, sizeof text, ":%04X", static_cast<unsigned>(port));
    return words + text;
}

struct SocketEntry {
    uid_t uid = 0;
    std::string inode;
};

// The caller's side of the connection: its local end is the peer, its remote end is us.
std::optional<SocketEntry> findSocket(const std::string& table, const std::string& callerEnd,
                                      const std::string& agentEnd) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // column titles
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (local == callerEnd && remote == agentEnd) {
            return SocketEntry{static_cast<uid_t>(std::stoul(uid)), inode};
        }
    }
    return std::nullopt;
}

std::optional<pid_t> findProcessHolding(const std::string& inode) {
    const std::string target = "socket:[" + inode + "]";
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError).string() == target) {
                return static_cast<pid_t>(std::stol(name));
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConnectionOwner> findConnectionOwner(const LoopbackConnection& connection,
                                                   std::string& error) {
    const auto callerEnd = procNetEndpoint(connection.peerAddress, connection.peerPort);
    const auto agentEnd = procNetEndpoint(connection.localAddress, connection.localPort);
    if (!callerEnd || !agentEnd) {
        error =
            "not an IP connection: " + connection.peerAddress + " -> " + connection.localAddress;
        return std::nullopt;
    }
    std::optional<SocketEntry> socket;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        if ((socket = findSocket(table, *callerEnd, *agentEnd))) {
            break;
        }
    }
    const std::string described =
        connection.peerAddress + ":" + std::to_string(connection.peerPort) + " -> " +
        connection.localAddress + ":" + std::to_string(connection.localPort);
    if (!socket) {
        error = "no local socket for the connection " + described;
        return std::nullopt;
    }
    const auto pid = findProcessHolding(socket->inode);
    if (!pid) {
        error = "no process holds the socket of the connection " + described;
        return std::nullopt;
    }
    return ConnectionOwner{socket->uid, *pid};
}

}  // namespace platform::peer
