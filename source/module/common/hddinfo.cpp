#include "hddinfo.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<QString> readAttribute(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromLatin1(in.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Whole disks backed by a device, in the order of their kernel names.
std::vector<std::string> physicalDisks(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "sys/block", error)) {
        if (fs::exists(entry.path() / "device", error))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QString> udevProperty(const fs::path& root, const fs::path& disk,
                                    const QString& property) {
    const auto number = readAttribute(disk / "dev");
    if (!number)
        return std::nullopt;
    QFile data(QString::fromStdString((root / "run/udev/data").string()) + "/b" + *number);
    if (!data.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString prefix = QStringLiteral("E:") + property + u'=';
    while (!data.atEnd()) {
        QString line = QString::fromUtf8(data.readLine());
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<QString> firstAttribute(std::initializer_list<fs::path> files) {
    for (const auto& file : files) {
        if (auto value = readAttribute(file))
            return value;
    }
    return std::nullopt;
}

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

quint32 SerialTextAsNumber(const QString& serial) {
    quint32 number = 0;
    for (int byteIndex = 0; byteIndex < 4; ++byteIndex) {
        const qsizetype at = 2 * byteIndex;
        if (at + 1 >= serial.size() || !inPairRange(serial[at]) || !inPairRange(serial[at + 1]))
            break;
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
    Valid = false;
    VendorId.clear();
    ProductId.clear();
    ProductRevision.clear();
    SerialNumber.clear();
    const auto disks = physicalDisks(root_);
    if (DriveNumber >= disks.size())
        return;
    const fs::path disk = root_ / "sys/block" / disks[DriveNumber];
    const fs::path device = disk / "device";
    VendorId = readAttribute(device / "vendor").value_or(QString());
    ProductId = readAttribute(device / "model").value_or(QString());
    ProductRevision = firstAttribute({device / "rev", device / "firmware_rev"}).value_or(QString());
    SerialNumber =
        udevProperty(root_, disk, QStringLiteral("ID_SERIAL_SHORT"))
            .value_or(firstAttribute({device / "serial", disk / "serial"}).value_or(QString()));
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
