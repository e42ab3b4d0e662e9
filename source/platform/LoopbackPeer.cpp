/*
 * Finds the owner of a loopback connection or a listening port by matching text in the kernel's
 * socket tables. procNetEndpoint() writes an address and port just as the tables do, so sockets
 * are compared as strings. For a connection, the matching row gives uid and inode, and the inode
 * then leads to a process through the descriptor links in /proc; for a listener the uid is enough.
 * Each call reads the tables afresh, so a result is a snapshot, and a socket may vanish between
 * the two steps.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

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
        // Four words in address order, each swapped within itself on a little-endian machine: ::1
        // ends in 01000000, not 00000001.
        for (int word = 0; word < 4; ++word) {
            std::uint32_t value = 0;
            std::memcpy(&value, v6.s6_addr + word * 4, sizeof value);
            std::snprintf(text, sizeof text, "%08X", value);
            words += text;
        }
    } else {
        return std::nullopt;
    }
    // Unlike the address, the port is printed as a plain number, so it needs no byte swap: 8080 is
    // 1F90.
    std::snprintf(text, sizeof text, ":%04X", static_cast<unsigned>(port));
    return words + text;
}

// The ends and the state keep the table's own hexadecimal text, ready for comparison with
// procNetEndpoint().
struct SocketEntry {
    std::string local, remote, state;
    uid_t uid = 0;
    std::string inode;
};

// The rows of a /proc/net/tcp table.
std::vector<SocketEntry> readSockets(const std::string& table) {
    std::vector<SocketEntry> entries;
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // column titles
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        SocketEntry entry;
        std::string slot, queues, timer, retransmits, uid, timeout;
        // The inode is the tenth column. Both queue sizes share one column, joined by a colon, and
        // so do the timer's two values, so each pair is read as one word.
        fields >> slot >> entry.local >> entry.remote >> entry.state >> queues >> timer >>
            retransmits >> uid >> timeout >> entry.inode;
        // A row with too few columns leaves the stream failed and is skipped. The digit check
        // keeps std::stoul from throwing on other text.
        if (fields && uid.find_first_not_of("0123456789") == std::string::npos) {
            entry.uid = static_cast<uid_t>(std::stoul(uid));
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// The caller's side of the connection: its local end is the peer, its remote end is us.
std::optional<SocketEntry> findSocket(const std::string& table, const std::string& callerEnd,
                                      const std::string& agentEnd) {
    for (SocketEntry& entry : readSockets(table)) {
        if (entry.local == callerEnd && entry.remote == agentEnd) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

// The state column is hexadecimal text; TCP_LISTEN is 10.
constexpr const char* listening = "0A";

// Returns the first holder in directory order; a socket inherited across fork can have several.
std::optional<pid_t> findProcessHolding(const std::string& inode) {
    const std::string target = "socket:[" + inode + "]";
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // With error codes, a process that has ended or whose descriptors may not be read yields
        // an empty loop instead of an exception, and the search goes on.
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            // A link that cannot be read gives an empty path, which never equals the target.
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
    // An endpoint has 8 address digits in the first table and 32 in the second, so a search
    // through both cannot mix up the families.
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
    // Also the outcome when a process holds the socket but this user may not read its descriptors.
    if (!pid) {
        error = "no process holds the socket of the connection " + described;
        return std::nullopt;
    }
    return ConnectionOwner{socket->uid, *pid};
}

std::optional<std::vector<uid_t>> findListenerOwners(const std::string& address, int port,
                                                     std::string& error) {
    in_addr v4{};
    const bool isV4 = inet_pton(AF_INET, address.c_str(), &v4) == 1;
    const auto own = procNetEndpoint(address, port);
    if (!own) {
        error = "not an IP address: " + address;
        return std::nullopt;
    }
    // Dereferenced without a check because "::" always parses. The IPv6 wildcard is listed for
    // IPv4 addresses as well, since such a socket can take IPv4 connections.
    std::vector<std::string> v4Ends, v6Ends{*procNetEndpoint("::", port)};
    if (isV4) {
        v4Ends = {*own, *procNetEndpoint("0.0.0.0", port)};
        v6Ends.push_back(*procNetEndpoint("::ffff:" + address, port));
    } else {
        v6Ends.push_back(*own);
    }
    std::vector<uid_t> owners;
    const auto collect = [&](const char* table, const std::vector<std::string>& ends) {
        for (const SocketEntry& entry : readSockets(table)) {
            if (entry.state == listening &&
                std::find(ends.begin(), ends.end(), entry.local) != ends.end()) {
                // One entry for each matching socket, so the same uid can occur more than once.
                owners.push_back(entry.uid);
            }
        }
    };
    collect("/proc/net/tcp", v4Ends);
    collect("/proc/net/tcp6", v6Ends);
    return owners;
}

}  // namespace platform::peer
