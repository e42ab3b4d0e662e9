#include "hddinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

#include <thread>
#include <vector>

#include "BSONObjectIdGenerator.h"
#include "DiskTree.h"
#include "uCommon_machine.h"

namespace {

TEST(SerialAsNumberTest, HexPairsBecomeALittleEndianNumber) {
    struct Case {
        const char* serial;
        quint32 number;
    };
    const Case cases[] = {
        {"1A2B3C4D", 0x4D3C2B1A},
        {"1a2b3c4d5e", 0x4D3C2B1A},
        {"G1", 0xF1},
        {"g1", 0},
        {" 1A", 0},
        {"1A", 0x1A},
        {"1A2", 0x1A},
        {"1A 2", 0x1A},
        {"", 0},
        {":0", 0xF0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(SerialTextAsNumber(QString::fromLatin1(c.serial)), c.number);
    }
}

TEST(HDDInfoTest, DisksAreNumberedByNameAndReadFromSysfsAndUdev) {
    DiskTree tree;
    tree.addVirtual(QStringLiteral("loop0"));
    tree.addDisk(QStringLiteral("sdb"), QStringLiteral("8:16"),
                 {{QStringLiteral("vendor"), QStringLiteral("ATA     ")},
                  {QStringLiteral("model"), QStringLiteral("Disk Two        ")},
                  {QStringLiteral("rev"), QStringLiteral("2.0 ")}},
                 QStringLiteral("1A2B3C4D"));
    tree.addDisk(QStringLiteral("nvme0n1"), QStringLiteral("259:0"),
                 {{QStringLiteral("model"), QStringLiteral("Fast")},
                  {QStringLiteral("firmware_rev"), QStringLiteral("F1")},
                  {QStringLiteral("serial"), QStringLiteral("  S3X  ")}});

    THDDInfo info(tree.root());
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.ProductId, u"Fast");
    EXPECT_EQ(info.SerialNumber, u"  S3X  ");
    // Trimmed parts, but the number of a serial that starts with a blank is 0.
    EXPECT_EQ(info.DeviceIdText(), u":Fast:F1:S3X:0");

    info.SetDriveNumber(1);
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.DeviceIdText(), QStringLiteral("ATA:Disk Two:2.0:1A2B3C4D:%1").arg(0x4D3C2B1A));

    info.SetDriveNumber(2);
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.SerialAsNumber(), 0u);
}

TEST(MachineIdentityTest, NetworkAddressAndComputerNameHaveTheirForms) {
    const QString address = TCommonClass::GetMACAddress();
    if (!address.isEmpty()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"))
                        .match(address)
                        .hasMatch())
            << address.toStdString();
        EXPECT_NE(address, u"00-00-00-00-00-00");
    }
    EXPECT_EQ(TCommonClass::GetMACAddress(), address);
    EXPECT_FALSE(TCommonClass::GetLocalComputerName().isEmpty());
}

TEST(ObjectIdTest, MachineIdFromGuidOrComputerName) {
    EXPECT_EQ(TBSONObjectIdGenerator::MachineIdFromGuid(QStringLiteral("1a2b3c4d5e")), 0x1a2b3cu);
    EXPECT_FALSE(TBSONObjectIdGenerator::MachineIdFromGuid(QStringLiteral("")));
    EXPECT_FALSE(TBSONObjectIdGenerator::MachineIdFromGuid(QStringLiteral("xyz123")));
    const quint32 plain = TBSONObjectIdGenerator::MachineIdFromComputerName(QStringLiteral("pc01"));
    EXPECT_EQ(TBSONObjectIdGenerator::MachineIdFromComputerName(QStringLiteral("PC-01")), plain);
    EXPECT_EQ(TBSONObjectIdGenerator::MachineIdFromComputerName(QString()), 65793u);
    // "A" counts 10: 65793 * 36 + 10.
    EXPECT_EQ(TBSONObjectIdGenerator::MachineIdFromComputerName(QStringLiteral("a")),
              (65793u * 36 + 10) & 0xFFFFFF);
}

TEST(ObjectIdTest, FieldsAreFixedWidthLowerCaseHex) {
    EXPECT_EQ(TBSONObjectIdGenerator::FormatObjectId(0x65E1F3A0, 0x1ABCDEF, 0x12345, 0x1000002),
              u"65e1f3a0abcdef2345000002");
}

TEST(ObjectIdTest, ConsecutiveIdsCountUpAndThreadsNeverRepeat) {
    const QString first = TBSONObjectIdGenerator::NewObjectId();
    const QString second = TBSONObjectIdGenerator::NewObjectId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(first).hasMatch());
    EXPECT_EQ((second.right(6).toUInt(nullptr, 16) - first.right(6).toUInt(nullptr, 16)) & 0xFFFFFF,
              1u);
    // The machine digits come from the machine's id file, else from the computer name.
    QFile machineIdFile(QStringLiteral("/etc/machine-id"));
    const auto fromFile = machineIdFile.open(QIODevice::ReadOnly)
                              ? TBSONObjectIdGenerator::MachineIdFromGuid(
                                    QString::fromLatin1(machineIdFile.readAll()))
                              : std::nullopt;
    const quint32 machine = fromFile.value_or(
        TBSONObjectIdGenerator::MachineIdFromComputerName(TCommonClass::GetLocalComputerName()));
    EXPECT_EQ(first.mid(8, 6), QStringLiteral("%1").arg(machine, 6, 16, QChar(u'0')));
    EXPECT_EQ(first.mid(14, 4), QStringLiteral("%1").arg(gettid() & 0xFFFF, 4, 16, QChar(u'0')));

    constexpr int kThreads = 8, kEach = 2000;
    std::vector<std::vector<QString>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[t].push_back(TBSONObjectIdGenerator::NewObjectId());
        });
    for (auto& thread : threads)
        thread.join();
    QSet<QString> unique;
    for (const auto& ids : made)
        for (const auto& id : ids)
            unique.insert(id);
    EXPECT_EQ(unique.size(), kThreads * kEach);
}

}  // namespace
