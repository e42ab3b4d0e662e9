#include "common_file_func.h"

#include <sys/stat.h>

#include <cerrno>

namespace nemrixlib {

bool CommonFileFuncFileExist(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace nemrixlib
