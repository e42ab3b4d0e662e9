// The device id's fallback chain: disk serial, then network address, then computer name.
#include "uDeviceIdentity.h"

#include <gtest/gtest.h>

#include "DiskTree.h"
#include "uCommon_machine.h"

namespace {

using platform::machine::NetworkAdapter;

// Each row takes away one more source, so the expected id moves down the chain until nothing is
// left and the id is empty.
TEST(DeviceIdentityTest, TheFirstSourceWithAnAnswerGivesTheDeviceId) {
    // The parts come from the second disk below: vendor ATA, model Disk, rev 1.0 and serial xy-42,
    // joined by colons.
    const QString disk = QStringLiteral("ATA:Disk:1.0:xy-42:0");
    // The six bytes of the adapter below, each as two upper-case hex digits, joined by hyphens.
    const QString address = QStringLiteral("0A-1B-2C-3D-4E-5F");
    const NetworkAdapter adapter{"eth0", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, true};
    struct Case {
        const char* what;
        bool serialDisk;  // a second disk that reports a serial, after one with a blank serial
        bool adapter;
        const char* host;
        QString deviceId;
    };
    const Case cases[] = {
        {"disk first", true, true, "pc01", disk},
        {"address without a disk serial", false, true, "pc01", address},
        {"name without disk serial or adapter", false, false, "pc01", QStringLiteral("pc01")},
        {"nothing at all", false, false, "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each row keeps the disks of one case from answering in the next.
        DiskTree tree;
        tree.addVirtual(QStringLiteral("loop0"));
        // Present in every row, together with the virtual loop0. A serial of blanks counts as
        // none, so neither device may give the id, even where no other disk exists.
        tree.addDisk(QStringLiteral("sda"), QStringLiteral("8:0"),
                     {{QStringLiteral("model"), QStringLiteral("Blank")},
                      {QStringLiteral("serial"), QStringLiteral("   ")}});
        if (c.serialDisk) {
            tree.addDisk(QStringLiteral("sdb"), QStringLiteral("8:16"),
                         {{QStringLiteral("vendor"), QStringLiteral("ATA")},
                          {QStringLiteral("model"), QStringLiteral("Disk")},
                          {QStringLiteral("rev"), QStringLiteral("1.0")}},
                         QStringLiteral("xy-42"));
        }
        TMachineIdentitySource source;
        source.SystemRoot = tree.root();
        // The lambdas hold references to the row and the adapter, so source must not be used
        // beyond this iteration.
        source.NetworkAdapters = [&] {
            return c.adapter ? std::vector<NetworkAdapter>{adapter} : std::vector<NetworkAdapter>{};
        };
        source.HostName = [&] { return std::string(c.host); };

        const TDeviceIdentity identity = ReadDeviceIdentity(source);
        EXPECT_EQ(identity.DeviceID, c.deviceId);
        // The address is filled in whether or not it became the id: in the first row the disk
        // gives the id and the address is still reported.
        EXPECT_EQ(identity.MacAddress, c.adapter ? address : QString());
        EXPECT_EQ(identity.ComputerName, QString::fromLatin1(c.host));
    }
}

// Runs on the real machine, so no fixed id can be expected. The same chain is rebuilt from the
// separate TCommonClass calls and must lead to the same answer; at least one source has to answer
// for the test to pass.
TEST(DeviceIdentityTest, ThisMachineHasADeviceIdFromItsFirstSourceWithAnAnswer) {
    const TDeviceIdentity identity = ReadDeviceIdentity();
    ASSERT_FALSE(identity.DeviceID.isEmpty());
    const QString disk = TCommonClass::GetPhysicalDriveUniqueIdInNTWithZeroRights();
    const QString expected = !disk.isEmpty()                  ? disk
                             : !identity.MacAddress.isEmpty() ? identity.MacAddress
                                                              : identity.ComputerName;
    EXPECT_EQ(identity.DeviceID, expected);
    EXPECT_EQ(identity.MacAddress, TCommonClass::GetMACAddress());
    EXPECT_EQ(identity.ComputerName, TCommonClass::GetLocalComputerName());
}

}  // namespace
