/*
 * Wraps POSIX descriptor calls and builds on them a file that is replaced in one step. The open
 * functions return an owning descriptor; the read and write helpers go on after a signal and
 * report failure by return value. StagedFile turns such failures into FileError: its constructor
 * makes the temporary file, Write fills it, Commit renames it over the target, and the destructor
 * removes it if Commit did not finish.
 */
#include "FileIo.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it must be called before anything else can change it.
FileError failure(const char* what, const fs::path& path) {
    return FileError(std::string("cannot ") + what + " " + path.string() + ": " +
                     std::strerror(errno));
}

}  // namespace

UniqueFd openForReading(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

UniqueFd openForWriting(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
}

UniqueFd openForReadWrite(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
}

UniqueFd openForAppending(const fs::path& path, unsigned mode) {
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode));
}

// O_EXCL makes the existence test and the creation one step, so two processes cannot both succeed.
UniqueFd createNew(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

// ftruncate does not move the file position, hence the seek.
bool resizeAndSeekEnd(int fd, std::int64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::lseek(fd, 0, SEEK_END) >= 0;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// pread leaves the descriptor's own position alone, so the next offset is worked out from done
// after a short read.
long long readExactAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

std::optional<Pipe> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

void syncFileSystemOf(const fs::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd) {
        ::syncfs(fd.get());
    }
}

// The temporary file lies in the target's directory, so the rename stays within one file system.
// mkostemp fills in the X's inside name, so staging_ is taken only afterwards.
StagedFile::StagedFile(const fs::path& target) : target_(target) {
    std::string name = target.string() + ".part-XXXXXX";
    fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd_) {
        throw failure("create", target);
    }
    staging_ = name;
}

StagedFile::~StagedFile() {
    fd_.reset();
    if (!committed_) {
        std::error_code ignored;
        fs::remove(staging_, ignored);
    }
}

void StagedFile::Write(const void* data, std::size_t size) {
    if (!writeAll(fd_.get(), data, size)) {
        throw failure("write", target_);
    }
}

void StagedFile::Commit(std::optional<fs::perms> permissions) {
    struct stat existing {};
    const mode_t mode = permissions ? static_cast<mode_t>(*permissions)
                        : ::stat(target_.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                                  : 0644;
    // mkostemp creates the file for its owner alone, so the mode is set here. close is checked
    // before the rename because it can report a late write error, and release() keeps the
    // destructor from closing the same number again.
    if (::fchmod(fd_.get(), mode) != 0 || ::close(fd_.release()) != 0) {
        throw failure("write", target_);
    }
    if (::rename(staging_.c_str(), target_.c_str()) != 0) {
        throw failure("create", target_);
    }
    committed_ = true;
}

}  // namespace platform::files
