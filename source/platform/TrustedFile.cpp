/*
 * Decides from owner and mode bits whether another user could have written a file or folder. There
 * are two levels: readRootOwnedFile accepts root alone, while the isTrusted functions also accept
 * the effective user. readRootOwnedFile checks descriptors it holds open, so the file it examined
 * is the file it reads. Each refusal returns an empty or false result, with the reason in why.
 */
#include "TrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UniqueFd.h"

namespace platform::files {
namespace {

bool rootOnlyWritable(const struct stat& info) {
    // Mode 0644 has neither write bit and passes; 0664 has the group's and fails, even when the
    // group is root's.
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ownerOnlyWritable(const struct stat& info) {
    // The effective user counts, since that is whose rights the process acts with.
    const bool owner = info.st_uid == 0 || info.st_uid == ::geteuid();
    return owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Returns false so that a check can report and refuse in one statement; a null why drops the
// message.
bool Fail(std::string* why, const std::filesystem::path& path, const char* what) {
    if (why) {
        *why = path.string() + ": " + what;
    }
    return false;
}

// path itself (a link is not followed) is of type (S_IFREG, S_IFDIR), owned by root or this
// user and writable by no one else; otherwise false with why set (notType when of another type).
bool isOwnEntry(const std::filesystem::path& path, mode_t type, const char* notType,
                std::string* why) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        return Fail(why, path, std::strerror(errno));
    }
    if ((entry.st_mode & S_IFMT) != type) {
        return Fail(why, path, notType);
    }
    if (!ownerOnlyWritable(entry)) {
        return Fail(why, path, "writable by others or owned by another user");
    }
    return true;
}

}  // namespace

std::optional<std::string> readRootOwnedFile(const std::filesystem::path& path,
                                             std::size_t maxBytes, std::string& why) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // Kept open so that the file is looked up in the very folder that was checked, even if the
    // path is renamed or replaced meanwhile.
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folderFd || ::fstat(folderFd.get(), &info) != 0) {
        why = "cannot open " + folder.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!rootOnlyWritable(info)) {
        why = folder.string() + " is not a folder only root may write";
        return std::nullopt;
    }
    // O_NOFOLLOW makes a link fail to open. O_NONBLOCK keeps the open from waiting for a writer
    // when the name is a FIFO, which the regular-file check then refuses.
    UniqueFd fd(::openat(folderFd.get(), path.filename().c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        why = "cannot open " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode) || !rootOnlyWritable(info)) {
        why = path.string() + " is not a file only root may write";
        return std::nullopt;
    }
    // Checked before the string is allocated; a file of exactly maxBytes is accepted.
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        why = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // read may return less than asked for, so it goes on from done. If the file shrank since
    // fstat, the loop ends early and the resize drops the zero bytes that were not filled.
    while (done < content.size()) {
        const ssize_t got = ::read(fd.get(), content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    content.resize(done);
    return content;
}

bool isTrustedExecutable(const std::filesystem::path& path, std::string* why) {
    if (!isOwnEntry(path, S_IFREG, "not a regular file", why)) {
        return false;
    }
    const std::filesystem::path folder = path.parent_path();
    struct stat parent {};
    // Unlike the lstat on the file itself, stat follows a link, so a folder reached through one is
    // judged by its target.
    if (::stat(folder.c_str(), &parent) != 0) {
        return Fail(why, folder, std::strerror(errno));
    }
    if (!ownerOnlyWritable(parent)) {
        return Fail(why, folder, "writable by others or owned by another user");
    }
    return true;
}

// For "/opt/app/" has_filename is false and parent_path gives "/opt/app"; "/" stays "/".
bool isTrustedFolder(const std::filesystem::path& path, std::string* why) {
    // A closing slash would make lstat follow a link.
    return isOwnEntry(path.has_filename() ? path : path.parent_path(), S_IFDIR, "not a folder",
                      why);
}

}  // namespace platform::files
