#include "common_file_func.h"

#include <system_error>

namespace nemrixlib {

bool CommonFileFuncFileExist(const std::filesystem::path& path) {
    // Anything but "no such file" (a folder it may not search, say) counts as present.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace nemrixlib
