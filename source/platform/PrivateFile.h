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
// no one else may enter, else <temp>/nemrix-<uid>, made so. Nothing of the caller's environment
// chooses the folder. The folder is opened once without following a link and checked on that
// descriptor, and the file is made in it without following or replacing a name, so a file never
// lands outside the user's own folder whatever the user does to the path meanwhile. The path
// written. Throws FileError.
std::filesystem::path writePrivateFile(const std::string& prefix, const std::string& content,
                                       uid_t uid, gid_t gid);

// The content of the private file at path (at most maxBytes), which is then deleted: a regular
// file of the calling user, mode 0600, opened without following a link. std::nullopt with why
// set when it is not such a file (it is then left alone) or cannot be read.
std::optional<std::string> takeOwnPrivateFile(const std::filesystem::path& path,
                                              std::size_t maxBytes, std::string& why);

// A new folder "<temp>/<prefix>XXXXXX" only the caller may enter. Throws FileError.
std::filesystem::path makePrivateTempFolder(const std::string& prefix);

// Writes content into a new file at path with mode; never follows or replaces a name. Throws
// FileError.
void writeNewFile(const std::filesystem::path& path, const std::string& content, unsigned mode);

}  // namespace platform::files
