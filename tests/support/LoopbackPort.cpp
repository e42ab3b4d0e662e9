#include "LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {
namespace {

// Plain bind without SO_REUSEADDR: it fails while anything holds the port, even a closing
// connection, so the port is really unused.
bool canBind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket never listens: the bind alone answers the question, and the close hands the port
    // back for the test's own server.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

int ephemeralRangeStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    int high = 0;
    // 32768 is the kernel's usual start of the range, used when the file cannot be read.
    return range >> low >> high ? low : 32768;
}

// The inode of the socket listening on 127.0.0.1:port or 0.0.0.0:port, 0 when there is none.
unsigned long listenerInode(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column titles
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const auto colon = local.find(':');
        if (state != "0A" || colon == std::string::npos ||
            std::stoi(local.substr(colon + 1), nullptr, 16) != port) {
            continue;
        }
        const std::string host = local.substr(0, colon);
        if (host == "0100007F" || host == "00000000") {
            return inode;
        }
    }
    return 0;
}

}  // namespace

int freeLoopbackPort() {
    // Below the ephemeral range, from a random start so tests running side by side differ.
    const int first = 10000;
    // With a range that starts at 32768, the candidates are 10000 to 32767.
    const int last = ephemeralRangeStart() - 1;
    if (last - first < 1000) {
        throw std::runtime_error("the ephemeral port range leaves no room for test ports");
    }
    std::random_device seed;
    std::uniform_int_distribution<int> pick(first, last);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(seed);
        if (canBind(port)) {
            return port;
        }
    }
    throw std::runtime_error("no free loopback port found below the ephemeral range");
}

bool processListensOn(pid_t pid, int port) {
    const unsigned long inode = listenerInode(port);
    if (inode == 0) {
        return false;
    }
    // A socket's link in /proc/<pid>/fd reads like "socket:[12345]", with the inode in the
    // brackets.
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor closed since the folder was read gives an empty path, which matches
        // nothing.
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string() == wanted) {
            return true;
        }
    }
    return false;
}

}  // namespace testsupport
