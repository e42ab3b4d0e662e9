#pragma once
// Files an ordinary user cannot have written: owned by root, in a folder owned by root, neither
// writable by anyone else. For trust anchors installed with the programs (update keys).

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

}  // namespace platform::files
