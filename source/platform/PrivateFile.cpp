#include "PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "FileIo.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

std::string reason(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

bool isPrivateFolderOf(const fs::path& folder, uid_t uid) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 077) == 0;
}

std::string randomName() {
    std::random_device random;
    static constexpr char digits[] = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 16; ++i) {
        name += digits[random() & 0x0F];
    }
    return name;
}

}  // namespace

fs::path privateRuntimeFolder(uid_t uid, gid_t gid, const std::string& runtimeDir) {
    if (!runtimeDir.empty() && isPrivateFolderOf(runtimeDir, uid)) {
        return runtimeDir;
    }
    const fs::path folder = fs::temp_directory_path() / ("nemrix-" + std::to_string(uid));
    if (::mkdir(folder.c_str(), 0700) == 0) {
        if (::geteuid() != uid && ::lchown(folder.c_str(), uid, gid) != 0) {
            throw FileError(reason("cannot hand over the folder", folder));
        }
    } else if (errno != EEXIST) {
        throw FileError(reason("cannot make the folder", folder));
    }
    // A name made by someone else is refused, never used.
    if (!isPrivateFolderOf(folder, uid)) {
        throw FileError("not a private folder of uid " + std::to_string(uid) + ": " +
                        folder.string());
    }
    return folder;
}

fs::path writePrivateFile(const fs::path& folder, const std::string& prefix,
                          const std::string& content, uid_t uid, gid_t gid) {
    const fs::path path = folder / (prefix + randomName());
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        throw FileError(reason("cannot create", path));
    }
    const bool written = (::geteuid() == uid || ::fchown(fd.get(), uid, gid) == 0) &&
                         writeAll(fd.get(), content.data(), content.size());
    if (!written) {
        const std::string error = reason("cannot write", path);
        ::unlink(path.c_str());
        throw FileError(error);
    }
    return path;
}

bool isOwnPrivateFile(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0600;
}

}  // namespace platform::files
