#pragma once
// Files of the server's data folder, reached by paths that come from requests.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace demoserver {

// base/relative when relative is a plain relative path (no root, no "..", no backslash, no NUL)
// whose resolved form, links followed, stays under base; std::nullopt otherwise.
std::optional<std::filesystem::path> resolveBelow(const std::filesystem::path& base,
                                                  std::string_view relative);

// The whole file, or std::nullopt when it is missing, unreadable, not a regular file or larger
// than limit bytes.
std::optional<std::string> readDataFile(const std::filesystem::path& file,
                                        std::size_t limit = 16 * 1024 * 1024);

// The content type served for a file of the data folder, by its extension.
std::string contentTypeOf(const std::filesystem::path& file);

}  // namespace demoserver
