#pragma once
// THDDInfo: the descriptor of one physical disk (vendor, product, revision, serial), read
// without special rights from sysfs and the udev database. Disks are numbered in the order of
// their kernel names; virtual block devices (loop, ram, zram, device-mapper) have no number.

#include <QString>

#include <filesystem>

class THDDInfo {
public:
    // Queries drive 0 below the given file-system root ("/" on a real machine).
    explicit THDDInfo(std::filesystem::path systemRoot = "/");

    void SetDriveNumber(quint8 Number);
    void ReadInfo();
    bool IsValid() const { return Valid; }
    quint32 SerialAsNumber() const;
    // Vendor:product:revision:serial:number, each part trimmed.
    QString DeviceIdText() const;

    quint8 DriveNumber = 0;
    bool Valid = false;
    QString VendorId;
    QString ProductId;
    QString ProductRevision;
    QString SerialNumber;

private:
    std::filesystem::path root_;
};

// The first four hexadecimal pairs of a reported serial as a little-endian number.
quint32 SerialTextAsNumber(const QString& serial);
