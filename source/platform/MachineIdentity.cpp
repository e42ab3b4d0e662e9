/*
 * Gathers what describes this machine: network adapters, disks, host name and machine id. Adapters
 * come from getifaddrs() and sysfs, disks from sysfs with serial numbers preferably from the udev
 * database. What cannot be read becomes an empty value or a missing entry, not an error for the
 * caller. Both lists are sorted, so their order does not depend on how the system enumerates
 * devices.
 */
#include "MachineIdentity.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <memory>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <unistd.h>

namespace platform::machine {
namespace {

namespace fs = std::filesystem;

// The first line of a small system file, without its line end.
std::optional<std::string> readLine(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // std::nullopt means the file could not be opened; an empty file gives an empty string. Blanks
    // that pad a value are kept.
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    return line;
}

// The first file that opens wins, even when its line is empty; later ones are only stand-bys for a
// missing file.
std::string firstAttribute(std::initializer_list<fs::path> files) {
    for (const auto& file : files) {
        if (auto value = readLine(file)) {
            return *value;
        }
    }
    return {};
}

// A property of the disk in the udev database, found through the disk's device number.
std::optional<std::string> udevProperty(const fs::path& root, const fs::path& disk,
                                        const std::string& property) {
    const auto number = readLine(disk / "dev");
    if (!number) {
        return std::nullopt;
    }
    // A disk whose dev file says 8:0 has its record in run/udev/data/b8:0. If that file is
    // missing, the loop ends at once and the result is std::nullopt.
    std::ifstream data(root / "run/udev/data" / ("b" + *number), std::ios::binary);
    // The equals sign belongs to the prefix, so that asking for ID_SERIAL would not match
    // ID_SERIAL_SHORT.
    const std::string prefix = "E:" + property + "=";
    for (std::string line; std::getline(data, line);) {
        if (line.starts_with(prefix)) {
            return line.substr(prefix.size());
        }
    }
    return std::nullopt;
}

// Empty when the adapter has no address (all zero).
std::vector<std::uint8_t> hardwareAddressOf(const sockaddr_ll& link) {
    const std::uint8_t* first = link.sll_addr;
    // The stated length can exceed the 8 bytes of sll_addr, as with InfiniBand's 20-byte
    // addresses, so it is capped. A length of zero also yields an empty result, because all_of
    // holds for an empty range.
    const std::uint8_t* last = first + std::min<std::size_t>(link.sll_halen, sizeof link.sll_addr);
    if (std::all_of(first, last, [](std::uint8_t byte) { return byte == 0; })) {
        return {};
    }
    return std::vector<std::uint8_t>(first, last);
}

}  // namespace

std::vector<NetworkAdapter> networkAdapters() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) {
        return {};
    }
    // Frees the list on every way out, exceptions included; the loop walks it through raw.
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
    std::vector<NetworkAdapter> adapters;
    for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
        // An interface appears once for each of its addresses. Only the AF_PACKET entry carries
        // the hardware address, and ifa_addr may be null.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        auto address = hardwareAddressOf(*reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
        if (address.empty()) {
            continue;
        }
        const std::string name = entry->ifa_name;
        std::error_code ignored;
        // sysfs has a device entry only for interfaces backed by a device; bridges and tunnels
        // lack it.
        const bool physical = fs::exists(fs::path("/sys/class/net") / name / "device", ignored);
        adapters.push_back({name, std::move(address), physical});
    }
    std::sort(adapters.begin(), adapters.end(), [](const auto& a, const auto& b) {
        // Physical adapters first, then by name: docker0, eth1 and eth0 come out as eth0, eth1,
        // docker0.
        return a.physical != b.physical ? a.physical : a.name < b.name;
    });
    return adapters;
}

std::vector<DiskDescriptor> physicalDisks(const fs::path& systemRoot) {
    std::vector<std::string> names;
    std::error_code error;
    // The appended parts are relative because an absolute right-hand path would replace
    // systemRoot. An unreadable folder gives an empty list.
    for (const auto& entry : fs::directory_iterator(systemRoot / "sys/block", error)) {
        // Leaves out loop and RAM disks, which have no device entry.
        if (fs::exists(entry.path() / "device", error)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<DiskDescriptor> disks;
    for (const auto& name : names) {
        const fs::path disk = systemRoot / "sys/block" / name;
        const fs::path device = disk / "device";
        // The firmware revision is called rev on SCSI disks and firmware_rev on NVMe ones. The
        // serial files count only when udev has no such property.
        disks.push_back({firstAttribute({device / "vendor"}), firstAttribute({device / "model"}),
                         firstAttribute({device / "rev", device / "firmware_rev"}),
                         udevProperty(systemRoot, disk, "ID_SERIAL_SHORT")
                             .value_or(firstAttribute({device / "serial", disk / "serial"}))});
    }
    return disks;
}

std::string hostName() {
    // One byte more than gethostname() may fill, and zeroed, so the text is terminated even if the
    // name was cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string machineId() {
    std::string id = readLine("/etc/machine-id").value_or(std::string());
    const auto last = id.find_last_not_of(" \t\r\n");
    // When the line holds nothing but blanks, find_last_not_of gives npos and the whole string is
    // erased; otherwise "ab1" followed by a carriage return is cut from index 3.
    id.erase(last == std::string::npos ? 0 : last + 1);
    return id;
}

}  // namespace platform::machine
