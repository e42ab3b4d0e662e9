#pragma once
// What identifies this machine: its network adapters' hardware addresses, its disks, its name
// and its machine id.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::machine {

struct NetworkAdapter {
    std::string name;
    std::vector<std::uint8_t> hardwareAddress;  // never all zero
    bool physical = false;                      // backed by a device, not virtual
};

// Adapters with a hardware address, loopback left out: physical ones first, then by name.
std::vector<NetworkAdapter> networkAdapters();

struct DiskDescriptor {
    std::string vendor;
    std::string model;
    std::string revision;
    std::string serial;
};

// The whole disks backed by a device (no loop, ram or device-mapper disks) below the file-system
// root systemRoot ("/" on a real machine), in the order of their kernel names.
std::vector<DiskDescriptor> physicalDisks(const std::filesystem::path& systemRoot = "/");

// The host name; empty when it cannot be read.
std::string hostName();

// The contents of /etc/machine-id, trimmed; empty when there is none.
std::string machineId();

}  // namespace platform::machine
