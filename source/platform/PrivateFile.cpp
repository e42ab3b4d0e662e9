/*
 * Passes a short text between two programs of one user through a file in a folder that only this
 * user can enter. The writer, which may run as another account, opens such a folder, creates the
 * file relative to that descriptor and returns its path. The taker checks that path against the
 * same folder candidates and name form, opens folder and file anew, then reads and unlinks the
 * file. Writing fails with FileError, taking with a text for the caller. Two smaller helpers make
 * a fresh temp folder and a new file with an exact mode.
 */
#include "PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "FileIo.h"
#include "SpecialFolders.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it has to run after the failing call and before any cleanup that may change it.
std::string reason(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Looks at the open descriptor, not at a path, so the answer holds for the very folder later used
// with openat. Group and others may have no bit at all: 0700 passes, 0750 fails because 0750 & 077
// is 050.
bool isPrivateFolderOf(int fd, uid_t uid) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 077) == 0;
}

// The folder itself, not what a link there points to.
UniqueFd openFolder(const fs::path& folder) {
    return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Writer and taker walk the same list of names.
std::vector<fs::path> tempFolderNames(uid_t uid) {
    return folders::privateTempFolderNames(fs::temp_directory_path(), uid);
}

// The first of the user's temp folder names that is already the user's own, else the first we can
// make for the user. A name someone else made (or a link) is passed over, never used.
UniqueFd openTempFolderOf(uid_t uid, gid_t gid, fs::path& folder) {
    const std::vector<fs::path> names = tempFolderNames(uid);
    for (const fs::path& name : names) {
        // All names are searched before one is made, so a fallback already in use is kept even
        // when an earlier name has become free.
        if (UniqueFd fd = openFolder(name); fd && isPrivateFolderOf(fd.get(), uid)) {
            folder = name;
            return fd;
        }
    }
    for (const fs::path& name : names) {
        if (::mkdir(name.c_str(), 0700) != 0) {
            continue;
        }
        UniqueFd fd = openFolder(name);
        // A folder made by root belongs to root, and the ownership check below would refuse it
        // unless it is handed over first.
        if (fd && ::geteuid() != uid && ::fchown(fd.get(), uid, gid) != 0) {
            throw FileError(reason("cannot hand over the folder", name));
        }
        if (fd && isPrivateFolderOf(fd.get(), uid)) {
            folder = name;
            return fd;
        }
    }
    throw FileError("no private folder of uid " + std::to_string(uid) + ": " +
                    names.front().string() + " and its " + std::to_string(names.size() - 1) +
                    " fallbacks are taken by others");
}

// On return, folder names the directory behind the returned descriptor; the fallback overwrites
// the /run/user path set first.
UniqueFd openRuntimeFolderOf(uid_t uid, gid_t gid, fs::path& folder) {
    folder = fs::path("/run/user") / std::to_string(uid);
    if (UniqueFd fd = openFolder(folder); fd && isPrivateFolderOf(fd.get(), uid)) {
        return fd;
    }
    return openTempFolderOf(uid, gid, folder);
}

// Shared by randomName and isHandOverName, so that maker and checker agree; 16 digits of 4 bits
// give 64 random bits.
constexpr std::size_t RandomNameLength = 16;

// The size test comes first, so the iterator past the prefix stays in range. With the prefix
// "login-" a name needs 6 + 16 = 22 characters; capital A to F fail, as randomName writes lower
// case.
bool isHandOverName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + RandomNameLength && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string randomName() {
    std::random_device random;
    static constexpr char digits[] = "0123456789abcdef";
    std::string name;
    for (std::size_t i = 0; i < RandomNameLength; ++i) {
        name += digits[random() & 0x0F];
    }
    return name;
}

}  // namespace

fs::path writePrivateFile(const std::string& prefix, const std::string& content, uid_t uid,
                          gid_t gid) {
    fs::path folder;
    const UniqueFd folderFd = openRuntimeFolderOf(uid, gid, folder);
    const std::string name = prefix + randomName();
    const fs::path path = folder / name;
    UniqueFd fd(::openat(folderFd.get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        throw FileError(reason("cannot create", path));
    }
    // The owner changes before the content goes in, and a failed fchown skips the write. The taker
    // later insists on being the file's owner.
    const bool written = (::geteuid() == uid || ::fchown(fd.get(), uid, gid) == 0) &&
                         writeAll(fd.get(), content.data(), content.size());
    if (!written) {
        // Built before unlinkat, which may overwrite errno.
        const std::string error = reason("cannot write", path);
        ::unlinkat(folderFd.get(), name.c_str(), 0);
        throw FileError(error);
    }
    return path;
}

std::optional<std::string> takePrivateFile(const fs::path& path, const std::string& prefix,
                                           std::size_t maxBytes, std::string& why) {
    const uid_t uid = ::geteuid();
    const fs::path folder = path.parent_path();
    const std::string name = path.filename().string();
    // The path must already be in normal form: /run/user/1000/../1000/login-x is refused although
    // it leads to the right folder.
    const bool ownFolder = path.is_absolute() && path.lexically_normal() == path &&
                           (folder == fs::path("/run/user") / std::to_string(uid) ||
                            std::ranges::count(tempFolderNames(uid), folder) != 0);
    if (!ownFolder || !isHandOverName(name, prefix)) {
        why = "not a hand-over file of this user: " + path.string();
        return std::nullopt;
    }
    const UniqueFd folderFd = openFolder(folder);
    if (!folderFd || !isPrivateFolderOf(folderFd.get(), uid)) {
        why = "not a private folder of this user: " + folder.string();
        return std::nullopt;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, which the type
    // check below then refuses.
    UniqueFd fd(
        ::openat(folderFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        why = reason("cannot open", path);
        return std::nullopt;
    }
    // The mask 07777 takes in the setuid, setgid and sticky bits, so 0400 and 04600 are refused as
    // well as 0644.
    if (!S_ISREG(info.st_mode) || info.st_uid != uid || (info.st_mode & 07777) != 0600) {
        why = "not a private file of this user: " + path.string();
        return std::nullopt;
    }
    // A file longer than maxBytes is cut without an error: of 5000 bytes with a limit of 4096, at
    // most 4096 are returned.
    std::string content(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes),
                        '\0');
    const long long got = readExactAt(fd.get(), content.data(), content.size(), 0);
    ::unlinkat(folderFd.get(), name.c_str(), 0);
    if (got < 0) {
        why = reason("cannot read", path);
        return std::nullopt;
    }
    content.resize(static_cast<std::size_t>(got));
    return content;
}

fs::path makePrivateTempFolder(const std::string& prefix) {
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real path
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileError(reason("cannot make a private folder like", pattern));
    }
    return pattern;
}

void writeNewFile(const fs::path& path, const std::string& content, unsigned mode) {
    // With mode 0644 and a umask of 077 the file starts as 0600, and fchmod widens it before any
    // content is written.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       static_cast<mode_t>(mode)));
    if (!fd) {
        throw FileError(reason("cannot create", path));
    }
    // The mode as asked, whatever the umask left of it.
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0 ||
        !writeAll(fd.get(), content.data(), content.size())) {
        const std::string error = reason("cannot write", path);
        ::unlink(path.c_str());
        throw FileError(error);
    }
}

}  // namespace platform::files
