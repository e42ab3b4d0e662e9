#pragma once
// Whether a program or library may be run or loaded from a path: a regular file (no link), and
// neither it nor its folder writable by anyone but its owner, who is root or this user. Another
// user who could replace the file could otherwise run code as this user.

#include <filesystem>
#include <string>

namespace platform::files {

// True when path may be run or loaded; otherwise false with why set (what is wrong, on which
// path).
bool isTrustedExecutable(const std::filesystem::path& path, std::string* why);

}  // namespace platform::files
