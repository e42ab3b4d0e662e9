#pragma once

#include <filesystem>

namespace nemrixlib {

// True unless the file system reports that nothing exists at path (other failures count as
// existing).
bool CommonFileFuncFileExist(const std::filesystem::path& path);

}  // namespace nemrixlib
