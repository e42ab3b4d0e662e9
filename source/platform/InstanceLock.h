#pragma once
// A per-user named lock in place of a named mutex: a file lock in the private runtime folder,
// released by the kernel when the process ends.

#include <string>
#include <string_view>

namespace platform {

class InstanceLock {
public:
    enum class State { First, Exists, Error };

    explicit InstanceLock(std::string_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    const std::string& error() const { return error_; }
    void release();

private:
    int fd_ = -1;
    State state_ = State::Error;
    std::string error_;
};

}  // namespace platform
