#pragma once
// A forked copy of the test process that runs a body and ends with its result as exit code.
// The body may signal "ready" to the parent; a child still running at the end is killed.

#include <csignal>
#include <functional>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class ForkedChild {
public:
    using Ready = std::function<void()>;

    explicit ForkedChild(const std::function<int(const Ready&)>& body) {
        int ends[2];
        if (::pipe(ends) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            const Ready ready = [fd = ends[1]] {
                const char byte = 1;
                [[maybe_unused]] auto written = ::write(fd, &byte, 1);
            };
            ::_exit(body(ready));
        }
        ::close(ends[1]);
        readyFd_ = ends[0];
    }
    ~ForkedChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (readyFd_ >= 0) {
            ::close(readyFd_);
        }
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t pid() const { return pid_; }

    // True once the body said it is ready; false when it ended or hung before (a bound, not a
    // measurement).
    bool waitReady() {
        pollfd watch{readyFd_, POLLIN, 0};
        char byte = 0;
        return pid_ > 0 && ::poll(&watch, 1, 20000) == 1 && ::read(readyFd_, &byte, 1) == 1;
    }

    // For a child that the code under test has reaped: it is no longer ours to kill.
    void reapedElsewhere() { reaped_ = true; }

    // The body's result, or 128 + the signal that ended the child.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                return -1;
            }
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int readyFd_ = -1;
    bool reaped_ = false;
};
