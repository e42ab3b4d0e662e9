// TCommonClass: the machine's identity (disk serial, network address, computer name).
#include "uCommon_machine.h"
#include "MachineIdentity.h"
#include "uDeviceIdentity.h"

QString TCommonClass::GetMACAddress() {
    return MacAddressText(platform::machine::networkAdapters());
}

QString TCommonClass::GetLocalComputerName() {
    return QString::fromLocal8Bit(platform::machine::hostName());
}

QString TCommonClass::GetPhysicalDriveUniqueIdInNTWithZeroRights() {
    return FirstDiskDeviceId("/");
}
