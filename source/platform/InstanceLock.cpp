#include "InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "SpecialFolders.h"

namespace platform {

InstanceLock::InstanceLock(std::string_view name) {
    const std::string context = "instance lock \"" + std::string(name) + "\": ";
    std::filesystem::path file;
    try {
        file = folders::privateRuntimeFile(std::string(name) + ".lock");
    } catch (const std::exception& failure) {
        error_ = context + failure.what();
        return;
    }
    // Close-on-exec, so that programs we start do not keep our lock alive.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd_ < 0) {
        error_ = context + "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::First;
        return;
    }
    const int lockErrno = errno;
    release();
    if (lockErrno == EWOULDBLOCK) {
        state_ = State::Exists;
    } else {
        error_ = context + "cannot lock " + file.string() + ": " + std::strerror(lockErrno);
    }
}

InstanceLock::~InstanceLock() {
    release();
}

// The file stays: removing it would let a newcomer lock a fresh file while an older holder
// still locks the unlinked one.
void InstanceLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
