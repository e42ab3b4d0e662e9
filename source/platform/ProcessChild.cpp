// A child started with startChild(): waited for, stopped, and never left running unreaped.
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <poll.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>

#include "UniqueFd.h"

namespace platform::process {

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exitCode_(other.exitCode_) {}

Child::~Child() {
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

std::optional<int> Child::wait(std::chrono::milliseconds limit) {
    if (exitCode_ || pid_ <= 0) {
        return exitCode_;
    }
    if (limit.count() > 0) {
        const UniqueFd pidfd(::pidfd_open(pid_, 0));
        pollfd watch{pidfd.get(), POLLIN, 0};
        while (pidfd && ::poll(&watch, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
        }
    }
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) {
        return std::nullopt;
    }
    // Reaped elsewhere (got < 0) counts as ended without an exit code.
    exitCode_ = got == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

void Child::terminate() {
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGTERM);  // still our unreaped child: the pid cannot be someone else's
    }
}

void Child::kill() {
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
    }
}

}  // namespace platform::process
