#pragma once

#include <string>
#include <string_view>

namespace agent {

// gzip member at zlib's default level; throws std::runtime_error when zlib fails.
std::string gzipCompress(std::string_view data);

}  // namespace agent
