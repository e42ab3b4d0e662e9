#pragma once
// The identity the server knows this PC by: the device id (the first disk that reports a serial,
// else the first network adapter's address, else the computer name), the address and the name.

#include "MachineIdentity.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What the identity is read from: the disks below SystemRoot, the network adapters and the host
// name; the platform's own unless replaced.
struct TMachineIdentitySource {
    std::filesystem::path SystemRoot = "/";
    std::function<std::vector<platform::machine::NetworkAdapter>()> NetworkAdapters =
        platform::machine::networkAdapters;
    std::function<std::string()> HostName = platform::machine::hostName;
};

struct TDeviceIdentity {
    QString DeviceID;
    QString MacAddress;  // "AA-BB-CC-DD-EE-FF", empty without an adapter
    QString ComputerName;
};

TDeviceIdentity ReadDeviceIdentity(const TMachineIdentitySource& source = {});

// "vendor:model:revision:serial:number" of the first of the first 16 disks whose serial is not
// blank; empty when there is none.
QString FirstDiskDeviceId(const std::filesystem::path& systemRoot);
// The first adapter's address as upper-case hexadecimal pairs joined by "-"; empty without one.
QString MacAddressText(const std::vector<platform::machine::NetworkAdapter>& adapters);
