/*
 * Builds the PC's identity from the network adapters, host name and disks that the source
 * supplies. Each helper returns an empty string when it finds nothing, and ReadDeviceIdentity()
 * uses that to move on to the next candidate for the device id.
 */
#include "uDeviceIdentity.h"

#include "hddinfo.h"
#include "uGlobal.h"
#include "uLogThread.h"

#include <QStringList>

#include <exception>

namespace {

constexpr int kDriveCount = 16;

}  // namespace

QString FirstDiskDeviceId(const std::filesystem::path& systemRoot) {
    THDDInfo drive(systemRoot);
    for (int number = 0; number < kDriveCount; ++number) {
        try {
            // The same object is pointed at each number in turn. An exception for one disk is
            // logged and the loop goes on, so a failing disk does not hide a later one.
            drive.SetDriveNumber(quint8(number));
            if (drive.IsValid() && !drive.SerialNumber.trimmed().isEmpty())
                return drive.DeviceIdText();
        } catch (const std::exception& failure) {
            LogThread->Log(
                QStringLiteral("EVENT"),
                QStringLiteral("TCommonClass.GetPhysicalDriveUniqueIdInNTWithZeroRights "
                               "Error: DriveNumber %1, %2: %3")
                    .arg(number)
                    .arg(QStringLiteral("std::exception"), QString::fromUtf8(failure.what())));
        }
    }
    return {};
}

QString MacAddressText(const std::vector<platform::machine::NetworkAdapter>& adapters) {
    if (adapters.empty())
        return {};
    QStringList texts;
    // Width 2 with a "0" fill keeps leading zeros: the bytes 0x0A and 0xFF give "0A-FF".
    for (const std::uint8_t byte : adapters.front().hardwareAddress)
        texts.append(QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    return texts.join(u'-');
}

TDeviceIdentity ReadDeviceIdentity(const TMachineIdentitySource& source) {
    TDeviceIdentity identity;
    identity.MacAddress = MacAddressText(source.NetworkAdapters());
    identity.ComputerName = QString::fromLocal8Bit(source.HostName());
    identity.DeviceID = FirstDiskDeviceId(source.SystemRoot);
    // The fallbacks copy fields filled above, so the address and name must be read first.
    if (identity.DeviceID.isEmpty())
        identity.DeviceID = identity.MacAddress;
    if (identity.DeviceID.isEmpty())
        identity.DeviceID = identity.ComputerName;
    return identity;
}
