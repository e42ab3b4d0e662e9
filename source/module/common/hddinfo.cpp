/*
 * Reads one physical disk's descriptor and derives a number and an identity text from it. The
 * constructor and SetDriveNumber both end in ReadInfo, which refills the public fields the derived
 * values are computed from, so a DriveNumber assigned directly takes effect only after another
 * ReadInfo.
 */
#include "hddinfo.h"

#include <QStringList>

#include "MachineIdentity.h"

namespace fs = std::filesystem;

namespace {

// -1 for the characters between '0' and 'f' that are no hexadecimal digit.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool inPairRange(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'f';
}

}  // namespace

// Lowest byte first: "1234ABCD" gives 0xCDAB3412. The first incomplete or out-of-range pair ends
// the reading and leaves the remaining higher bytes zero.
quint32 SerialTextAsNumber(const QString& serial) {
    quint32 number = 0;
    for (int byteIndex = 0; byteIndex < 4; ++byteIndex) {
        const qsizetype at = 2 * byteIndex;
        if (at + 1 >= serial.size() || !inPairRange(serial[at]) || !inPairRange(serial[at + 1]))
            break;
        // inPairRange also admits characters such as ':', whose value is -1; the mask keeps the
        // sum to one byte, so ":1" gives -15, stored as 0xF1.
        const quint32 byte = quint32(16 * hexValue(serial[at]) + hexValue(serial[at + 1])) & 0xFF;
        number |= byte << (8 * byteIndex);
    }
    return number;
}

THDDInfo::THDDInfo(fs::path systemRoot) : root_(std::move(systemRoot)) {
    ReadInfo();
}

void THDDInfo::SetDriveNumber(quint8 Number) {
    DriveNumber = Number;
    ReadInfo();
}

void THDDInfo::ReadInfo() {
    // Cleared before the lookup so that a missing drive leaves empty texts, not the previous
    // disk's.
    Valid = false;
    VendorId.clear();
    ProductId.clear();
    ProductRevision.clear();
    SerialNumber.clear();
    const auto disks = platform::machine::physicalDisks(root_);
    if (DriveNumber >= disks.size())
        return;
    const auto& disk = disks[DriveNumber];
    VendorId = QString::fromLatin1(disk.vendor);
    ProductId = QString::fromLatin1(disk.model);
    ProductRevision = QString::fromLatin1(disk.revision);
    SerialNumber = QString::fromUtf8(disk.serial);
    Valid = true;
}

quint32 THDDInfo::SerialAsNumber() const {
    if (!Valid || SerialNumber.isEmpty())
        return 0;
    return SerialTextAsNumber(SerialNumber);
}

QString THDDInfo::DeviceIdText() const {
    return QStringList{VendorId.trimmed(), ProductId.trimmed(), ProductRevision.trimmed(),
                       SerialNumber.trimmed(), QString::number(SerialAsNumber())}
        .join(u':');
}
