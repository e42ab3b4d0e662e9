#pragma once
// Files by descriptor: open, write all, read exact, pipes, and a staged file that replaces its
// target only when whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "UniqueFd.h"

namespace platform::files {

// What failed, on which file, and why.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Close-on-exec descriptors; empty with errno set on failure.
UniqueFd openForReading(const std::filesystem::path& path);
UniqueFd openForWriting(const std::filesystem::path& path);
UniqueFd openForReadWrite(const std::filesystem::path& path);
// Appends to the file, creating it with the given mode.
UniqueFd openForAppending(const std::filesystem::path& path, unsigned mode = 0644);
// A new file that did not exist (errno EEXIST when it did).
UniqueFd createNew(const std::filesystem::path& path);

// Cuts or extends the file to size and puts the write position at its end.
bool resizeAndSeekEnd(int fd, std::int64_t size);

// Writes every byte (interrupted and partial writes are continued); false with errno set.
bool writeAll(int fd, const void* data, std::size_t size);
// Reads size bytes from offset: size, fewer when the file ends first, -1 with errno set.
long long readExactAt(int fd, void* buffer, std::size_t size, std::int64_t offset);

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};
// A close-on-exec pipe; std::nullopt with errno set.
std::optional<Pipe> makePipe();

// True when the process's standard input is a terminal (someone can be asked).
bool stdinIsTerminal();

// Flushes the file system that holds path to disk.
void syncFileSystemOf(const std::filesystem::path& path);

// A file written beside its target under a temporary name and renamed over it by Commit only
// when whole; dropped when not committed. Throws FileError.
class StagedFile {
public:
    explicit StagedFile(const std::filesystem::path& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void Write(const void* data, std::size_t size);
    // The target gets permissions, or an existing target's mode, or 0644.
    void Commit(std::optional<std::filesystem::perms> permissions);

private:
    std::filesystem::path target_;
    std::filesystem::path staging_;
    UniqueFd fd_;
    bool committed_ = false;
};

}  // namespace platform::files
