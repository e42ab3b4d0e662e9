#pragma once
// Small secrets handed from one program to another through a file only its user can read, in
// that user's private runtime folder. Nothing else may enter the folder or read the file.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "FileIo.h"  // FileError

namespace platform::files {

// Writes content into a new file "<prefix><random>", mode 0600, owned by uid:gid, in the user's
// private runtime folder: the account's /run/user/<uid> when it is a folder of the user's that
// no one else may enter, else <temp>/nemrix-<uid> made so (or, where someone else holds that name,
// the first of nemrix-<uid>-1 ... -64 that is or can be made the user's). Nothing of the caller's
// environment chooses the folder. The folder is opened once without following a link and checked on
// that descriptor, and the file is made in it without following or replacing a name, so a file
// never lands outside the user's own folder whatever the user does to the path meanwhile. The path
// written. Throws FileError.
std::filesystem::path writePrivateFile(const std::string& prefix, const std::string& content,
                                       uid_t uid, gid_t gid);

// The name prefix of the one-time log-in texts the service agent hands to the client.
inline constexpr char LoginHandOverPrefix[] = "login-";

// The content of a file writePrivateFile made for the calling user (at most maxBytes), which is
// then deleted. Taken only from one of the folders writePrivateFile uses for the user (the
// account's /run/user/<uid> or <temp>/nemrix-<uid> and its fallbacks, a folder of the user's no
// one else may enter), only under a name of its form (prefix and 16 hexadecimal digits), opened
// without following a link, and only when it is a regular file of the user with mode 0600. Any
// other path is left alone, not read and not deleted: std::nullopt with why set.
std::optional<std::string> takePrivateFile(const std::filesystem::path& path,
                                           const std::string& prefix, std::size_t maxBytes,
                                           std::string& why);

// A new folder "<temp>/<prefix>XXXXXX" only the caller may enter. Throws FileError.
std::filesystem::path makePrivateTempFolder(const std::string& prefix);

// Writes content into a new file at path with mode; never follows or replaces a name. Throws
// FileError.
void writeNewFile(const std::filesystem::path& path, const std::string& content, unsigned mode);

}  // namespace platform::files
