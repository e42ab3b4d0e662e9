// TCommonClass: the machine's identity (disk serial, network address, computer name).
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <unistd.h>

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

#include "hddinfo.h"
#include "uCommon.h"
#include "uGlobal.h"

namespace {

constexpr int kDriveCount = 16;

struct Adapter {
    bool physical;
    QString name;
    QString address;
};

QString formatHardwareAddress(const sockaddr_ll* link) {
    QStringList bytes;
    bool allZero = true;
    for (int i = 0; i < link->sll_halen; ++i) {
        allZero = allZero && link->sll_addr[i] == 0;
        bytes.append(QStringLiteral("%1").arg(link->sll_addr[i], 2, 16, QChar(u'0')).toUpper());
    }
    return allZero ? QString() : bytes.join(u'-');
}

// Network adapters with a hardware address: those backed by a device first, then by name.
std::vector<Adapter> listAdapters() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return {};
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(raw, &freeifaddrs);
    std::vector<Adapter> adapters;
    for (const ifaddrs* entry = raw; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        if (entry->ifa_flags & IFF_LOOPBACK)
            continue;
        const QString address =
            formatHardwareAddress(reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
        if (address.isEmpty())
            continue;
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        const bool physical =
            QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(name));
        adapters.push_back({physical, name, address});
    }
    std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
        return a.physical != b.physical ? a.physical : a.name < b.name;
    });
    return adapters;
}

}  // namespace

QString TCommonClass::GetMACAddress() {
    const auto adapters = listAdapters();
    return adapters.empty() ? QString() : adapters.front().address;
}

QString TCommonClass::GetLocalComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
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
