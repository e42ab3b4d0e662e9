#pragma once
// The running kernel and the limits the process runs under.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::system {

// "Linux 6.1.0-13-amd64": the kernel's name and release; empty when unknown.
std::string kernelRelease();

// The process's address-space limit in bytes; std::nullopt when unlimited.
std::optional<std::uint64_t> addressSpaceLimit();

}  // namespace platform::system
