/*
 * Decides whether a request may proceed from its peer address, Host header and method, testing the
 * host before the method.
 */
#include "host_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace agent {

bool isLoopbackAddress(std::string_view address) {
    const std::string text(address);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            return v6.s6_addr[12] == 127;
        }
        return IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

std::string hostWithoutPort(std::string_view hostHeader) {
    const std::size_t colon = hostHeader.find(':');
    if (colon != std::string_view::npos && colon > 1) {
        return std::string(hostHeader.substr(0, colon));
    }
    return std::string(hostHeader);
}

GuardVerdict localHostGuard(std::string_view peerAddress, std::string_view hostHeader,
                            std::string_view method) {
    const std::string host = hostWithoutPort(hostHeader);
    // The exact Host match also refuses other names that merely resolve to loopback.
    if (!isLoopbackAddress(peerAddress) || (host != "127.0.0.1" && host != "localhost")) {
        return GuardVerdict::NotAllowHost;
    }
    if (method != "POST" && method != "OPTIONS") {
        return GuardVerdict::NotAllowMethod;
    }
    return GuardVerdict::Pass;
}

}  // namespace agent
