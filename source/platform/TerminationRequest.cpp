/*
 * Turns stop signals into bytes in a pipe: the handler writes one, and the read end is what an
 * event loop or waitForTerminationRequest polls. The first call of terminationRequestFd makes the
 * pipe and installs the handlers. Acknowledging empties the pipe, so signals that piled up count
 * as one request.
 */
#include "TerminationRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

std::array<int, 2> requestPipe{-1, -1};

void onStopSignal(int) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(requestPipe[1], &byte, 1);
    errno = savedErrno;
}

bool installHandlers() {
    // Made before the handlers that write to it; O_NONBLOCK keeps a full pipe from blocking the
    // handler and lets the draining loop end.
    if (::pipe2(requestPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int terminationRequestFd() {
    static std::once_flag installed;
    static bool ok = false;
    std::call_once(installed, [] { ok = installHandlers(); });
    return ok ? requestPipe[0] : -1;
}

void acknowledgeTerminationRequest() {
    char buffer[64];
    while (requestPipe[0] >= 0 && ::read(requestPipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool waitForTerminationRequest() {
    pollfd request{terminationRequestFd(), POLLIN, 0};
    if (request.fd < 0) {
        return false;
    }
    // SA_RESTART does not cover poll: the signal itself ends it with EINTR, and the next round
    // finds the byte.
    while (::poll(&request, 1, -1) < 0 && errno == EINTR) {
    }
    acknowledgeTerminationRequest();
    return true;
}

}  // namespace platform
