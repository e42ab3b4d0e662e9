#pragma once
// Small secrets handed from one program to another through a file only its user can read, in
// that user's private runtime folder. Nothing else may enter the folder or read the file.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform::files {

// The user's private runtime folder: runtimeDir (the session's XDG_RUNTIME_DIR) when it is a
// real folder of the user's that no one else may enter, else <temp>/nemrix-<uid>, made so.
// Throws FileError when no such folder can be had.
std::filesystem::path privateRuntimeFolder(uid_t uid, gid_t gid, const std::string& runtimeDir);

// A new file "<prefix><random>" in folder, mode 0600, owned by uid:gid, holding content.
// Never follows or replaces an existing name. Throws FileError.
std::filesystem::path writePrivateFile(const std::filesystem::path& folder,
                                       const std::string& prefix, const std::string& content,
                                       uid_t uid, gid_t gid);

// True when path is a regular file (not a link) of the calling user with mode 0600.
bool isOwnPrivateFile(const std::filesystem::path& path);

}  // namespace platform::files
