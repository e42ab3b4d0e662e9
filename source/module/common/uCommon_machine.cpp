// TCommonClass: the machine's identity (disk serial, network address, computer name).
#include "uCommon_machine.h"
#include "MachineIdentity.h"
#include "hddinfo.h"
#include "uGlobal.h"

#include <QStringList>

namespace {

constexpr int kDriveCount = 16;

QString formatHardwareAddress(const std::vector<std::uint8_t>& bytes) {
    QStringList texts;
    for (const std::uint8_t byte : bytes) {
        texts.append(QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    }
    return texts.join(u'-');
}

}  // namespace

QString TCommonClass::GetMACAddress() {
    const auto adapters = platform::machine::networkAdapters();
    return adapters.empty() ? QString() : formatHardwareAddress(adapters.front().hardwareAddress);
}

QString TCommonClass::GetLocalComputerName() {
    return QString::fromLocal8Bit(platform::machine::hostName());
}

QString TCommonClass::GetPhysicalDriveUniqueIdInNTWithZeroRights() {
    THDDInfo drive;
    for (int number = 0; number < kDriveCount; ++number) {
        try {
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
