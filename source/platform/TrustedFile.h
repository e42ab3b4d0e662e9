#pragma once
// Files another user cannot have written: for trust anchors installed with the programs (update
// keys, owned by root), for programs and libraries the client runs or loads (owned by root or
// the user), and for the folders an update works in.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::files {

// The content of path (at most maxBytes) when it is a regular file, not a link, owned by root
// and not writable by group or others, in a folder of the same kind; std::nullopt with why set
// otherwise (also when it does not exist).
std::optional<std::string> readRootOwnedFile(const std::filesystem::path& path,
                                             std::size_t maxBytes, std::string& why);

// True when path may be run or loaded by this user: a regular file (no link), and neither it
// nor its folder writable by anyone but its owner, who is root or this user; otherwise false
// with why set (what is wrong, on which path).
bool isTrustedExecutable(const std::filesystem::path& path, std::string* why);

// True when path is a folder (not a link) owned by root or this user and writable by no one
// else; otherwise false with why set.
bool isTrustedFolder(const std::filesystem::path& path, std::string* why);

}  // namespace platform::files
