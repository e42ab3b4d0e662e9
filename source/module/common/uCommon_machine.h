#pragma once
// TCommonClass: the machine's identity (uCommon_machine.cpp).

#include <QString>

namespace TCommonClass {

QString GetMACAddress();
QString GetLocalComputerName();
QString GetPhysicalDriveUniqueIdInNTWithZeroRights();

}  // namespace TCommonClass
