#pragma once
// HTTP/1.1 on one accepted connection: requests read within bounds of time and size (a slow or
// endless peer is cut off, not waited for), handed to a handler, answered, kept alive.

#include <chrono>
#include <cstddef>
#include <functional>

#include <httplib.h>

#include "LoopbackListener.h"

namespace agent {

struct HttpLimits {
    std::chrono::milliseconds idle{5000};     // for the next request on a kept connection
    std::chrono::milliseconds header{10000};  // from a request's first byte to its blank line
    std::chrono::milliseconds body{30000};
    std::chrono::milliseconds write{10000};
    std::size_t maxHeaderBytes = 64 * 1024;
    std::size_t maxHeaderLines = 100;
    std::size_t maxBodyBytes = 1024 * 1024;
};

using HttpHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Serves requests until the peer closes, asks to close, breaks a limit or stays idle.
void serveHttpConnection(platform::StreamConnection& connection, const HttpLimits& limits,
                         const HttpHandler& handler);

}  // namespace agent
