/*
 * Writes small text files below a temporary folder, at the relative paths where Linux shows its
 * block devices and udev keeps its records. Tests add disks and hand root() to the code that reads
 * them; the folder goes away with the object, which must therefore outlive its readers.
 */
#pragma once
// A test fixture: a machine's sysfs block devices and udev database below a temporary root.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>

// A machine's sysfs and udev database in miniature.
class DiskTree {
public:
    // The number is major:minor and ties the two places together: "8:0" goes into the disk's dev
    // file and names the udev record b8:0.
    void addDisk(const QString& name, const QString& number, const QMap<QString, QString>& device,
                 const QString& udevSerial = {}) {
        const QString disk = QStringLiteral("sys/block/") + name;
        write(disk + "/dev", number + "\n");
        QDir(dir_.path()).mkpath(disk + "/device");
        for (auto it = device.begin(); it != device.end(); ++it)
            write(disk + "/device/" + it.key(), it.value() + "\n");
        if (!udevSerial.isEmpty())
            write("run/udev/data/b" + number,
                  "S:disk/by-id/x\nE:ID_SERIAL_SHORT=" + udevSerial + "\n");
    }
    // Has no device folder, unlike a disk from addDisk.
    void addVirtual(const QString& name) { write("sys/block/" + name + "/dev", "7:0\n"); }
    std::filesystem::path root() const { return dir_.path().toStdString(); }

private:
    void write(const QString& relative, const QString& text) {
        QDir(dir_.path()).mkpath(QFileInfo(relative).path());
        QFile file(dir_.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QTemporaryDir dir_;
};
