// Bytes a local peer sends to the agent's endpoint, through the real connection reader over a
// socket pair: every request is read within its limits and answered or refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <sys/socket.h>
#include <unistd.h>

#include "http_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (size > 200000 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    const int bufferSize = 1 << 20;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    (void)!::write(ends[0], data, size);
    ::shutdown(ends[0], SHUT_WR);
    agent::HttpLimits limits;
    limits.idle = limits.header = limits.body = limits.write = std::chrono::milliseconds(50);
    limits.maxBodyBytes = 64 * 1024;
    platform::StreamConnection connection(ends[1], "127.0.0.1", 50000, "127.0.0.1", 57880);
    agent::serveHttpConnection(
        connection, limits, [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.path + request.body + request.get_param_value("AppID") +
                                     request.get_file_value("Token").content,
                                 "text/plain");
        });
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
