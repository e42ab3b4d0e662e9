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

// The processor as a diagnostic text names it: its model name, and an identifier of its
// architecture, family, model, stepping and maker ("x86_64 Family 6 Model 158 Stepping 10,
// GenuineIntel"). Where the kernel tells no more, both are the architecture.
struct ProcessorDescription {
    std::string name;
    std::string identifier;
};
ProcessorDescription describeProcessor();
// The same from the text of /proc/cpuinfo and the machine's architecture.
ProcessorDescription describeProcessor(const std::string& cpuinfo, const std::string& machine);

}  // namespace platform::system
