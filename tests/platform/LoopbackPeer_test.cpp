// Who listens on a loopback port, read from the kernel's socket tables: the sockets that would
// take a connection to the address, bound to it, to the wildcard or (for IPv4) through IPv6.

#include "LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using platform::peer::findListenerOwners;

// A socket listening on address (IPv4 or IPv6) at a port the kernel picks.
class Listener {
public:
    // If any step fails the port stays 0, which the test asserts against before it uses the
    // listener.
    Listener(const char* address, bool v6)
        : fd_(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0)) {
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto* end = reinterpret_cast<sockaddr_in6*>(&storage);
            end->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address, &end->sin6_addr);
            // Keeps the socket from taking IPv4 connections through mapped addresses, so it must
            // not be reported for 127.0.0.1.
            const int only = 1;
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
            length = sizeof *end;
        } else {
            auto* end = reinterpret_cast<sockaddr_in*>(&storage);
            end->sin_family = AF_INET;
            ::inet_pton(AF_INET, address, &end->sin_addr);
            length = sizeof *end;
        }
        auto* any = reinterpret_cast<sockaddr*>(&storage);
        // The zeroed storage asks for port 0, so the kernel chooses one; getsockname() then writes
        // the real address over the storage.
        if (::bind(fd_, any, length) == 0 && ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, any, &length) == 0) {
            port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        }
    }
    ~Listener() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// A failed lookup is recorded as a test failure with its cause, then turned into an empty list so
// that the comparison can go on.
std::vector<uid_t> Owners(const std::string& address, int port) {
    std::string error;
    const auto owners = findListenerOwners(address, port, error);
    EXPECT_TRUE(owners) << error;
    return owners.value_or(std::vector<uid_t>{});
}

TEST(LoopbackPeer, ListenersAreFoundForTheAddressesTheyWouldServe) {
    const std::vector<uid_t> self{::geteuid()};
    const Listener v4("127.0.0.1", false), wildcard("0.0.0.0", false), v6("::1", true);
    ASSERT_TRUE(v4.port() && wildcard.port() && v6.port());

    EXPECT_EQ(Owners("127.0.0.1", v4.port()), self);
    EXPECT_EQ(Owners("127.0.0.1", wildcard.port()), self);
    EXPECT_EQ(Owners("127.0.0.2", v4.port()), std::vector<uid_t>{}) << "another address";
    EXPECT_EQ(Owners("::1", v6.port()), self);
    EXPECT_EQ(Owners("127.0.0.1", v6.port()), std::vector<uid_t>{}) << "an IPv6-only socket";

    std::string error;
    // Only numeric addresses are accepted. An unusable address is an error with a text, unlike the
    // empty list that means nobody listens.
    EXPECT_FALSE(findListenerOwners("localhost", v4.port(), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
