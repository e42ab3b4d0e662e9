#include "TrustedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::files {

namespace {

bool Fail(std::string* why, const std::filesystem::path& path, const char* what) {
    if (why) {
        *why = path.string() + ": " + what;
    }
    return false;
}

bool OwnedSafely(const struct stat& info) {
    const bool owner = info.st_uid == 0 || info.st_uid == ::geteuid();
    return owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool isTrustedExecutable(const std::filesystem::path& path, std::string* why) {
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        return Fail(why, path, std::strerror(errno));
    }
    if (!S_ISREG(file.st_mode)) {
        return Fail(why, path, "not a regular file");
    }
    if (!OwnedSafely(file)) {
        return Fail(why, path, "writable by others or owned by another user");
    }
    const std::filesystem::path folder = path.parent_path();
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0) {
        return Fail(why, folder, std::strerror(errno));
    }
    if (!OwnedSafely(parent)) {
        return Fail(why, folder, "writable by others or owned by another user");
    }
    return true;
}

}  // namespace platform::files
