/*
 * Builds 24-digit hexadecimal ids from four parts: local time in seconds, a machine number, the
 * calling thread and a running counter. The machine number and the counter's start are set once
 * when the program loads; each NewObjectId call then takes the next count atomically, so threads
 * can call it at the same time.
 */
#include "BSONObjectIdGenerator.h"

#include <QDateTime>

#include <atomic>
#include <ctime>

#include "MachineIdentity.h"
#include "Process.h"
#include "uCommon_machine.h"

namespace {

constexpr quint32 kLow24 = 0xFFFFFF;

// Wraps after about 49.7 days of uptime, which is harmless for a mere starting value.
quint32 bootMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return quint32(quint64(now.tv_sec) * 1000 + quint64(now.tv_nsec) / 1000000);
}

// The stand-in for the machine's registered GUID.
QString machineGuid() {
    return QString::fromLatin1(platform::machine::machineId());
}

quint32 computeMachineId() {
    if (auto fromGuid = TBSONObjectIdGenerator::MachineIdFromGuid(machineGuid()))
        return *fromGuid;
    QString name = TCommonClass::GetLocalComputerName();
    if (name.isEmpty())
        name = qEnvironmentVariable("COMPUTERNAME");
    return TBSONObjectIdGenerator::MachineIdFromComputerName(name);
}

const quint32 machineId = computeMachineId();
std::atomic<quint32> counter{bootMilliseconds()};

qint64 localClockSeconds() {
    const QDateTime now = QDateTime::currentDateTime();
    // Adding the UTC offset gives local wall-clock time; the 500 rounds to the nearest second, so
    // 1499 ms gives 1 and 1500 ms gives 2.
    const qint64 localMs = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    return (localMs + 500) / 1000;
}

}  // namespace

QString TBSONObjectIdGenerator::FormatObjectId(quint32 seconds, quint32 machine, quint32 thread,
                                               quint32 count) {
    // The width only pads and never cuts, so the masks below keep the length fixed: thread 0x12345
    // is written as "2345".
    const auto hex = [](quint32 value, int width) {
        return QStringLiteral("%1").arg(value, width, 16, QChar(u'0'));
    };
    return hex(seconds, 8) + hex(machine & kLow24, 6) + hex(thread & 0xFFFF, 4) +
           hex(count & kLow24, 6);
}

std::optional<quint32> TBSONObjectIdGenerator::MachineIdFromGuid(const QString& guid) {
    if (guid.size() < 6)
        return std::nullopt;
    bool ok = false;
    const quint32 value = guid.left(6).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

// Reads letters and digits as base 36, ignoring case and skipping other characters, and keeps 24
// bits. "A1" gives 65793 * 36 + 10 = 2368558, then 85268089, cut to 1382009; an empty name gives
// 65793.
quint32 TBSONObjectIdGenerator::MachineIdFromComputerName(const QString& name) {
    quint32 h = 65793;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            h = (h * 36 + (u & 15)) & kLow24;
        } else if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) {
            h = (h * 36 + (u & 31) + 9) & kLow24;
        }
    }
    return h;
}

QString TBSONObjectIdGenerator::NewObjectId() {
    const quint32 seconds = quint32(localClockSeconds());
    const quint32 count = counter.fetch_add(1) + 1;
    return FormatObjectId(seconds, machineId, quint32(platform::process::ownThreadId()), count);
}
