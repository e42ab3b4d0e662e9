/*
 * Compares the reported system facts with what uname, the password database and /etc/os-release
 * say, and checks the memory figures against each other because their exact values differ by
 * machine.
 */
#include "uCommon_system.h"

#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

TEST(SystemInformation, DescribesTheRunningSystem) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const QString os = TCommonClass::GetOSInfo();
    EXPECT_TRUE(os.contains(QString::fromUtf8(names.release))) << os.toStdString();
    QFile release("/etc/os-release");
    // With a quoted PRETTY_NAME the quotes must be gone from the text, and a position above 0
    // means that some name stands before ", Linux ".
    if (release.open(QIODevice::ReadOnly) && release.readAll().contains("PRETTY_NAME=\"")) {
        EXPECT_FALSE(os.contains(u'"')) << os.toStdString();
        EXPECT_TRUE(os.indexOf(", Linux ") > 0) << os.toStdString();
    }

    EXPECT_EQ(TCommonClass::GetLocalUserName(),
              QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
    EXPECT_TRUE(TCommonClass::IsWin2000OrLater() && TCommonClass::IsVistaOrLater());
    EXPECT_EQ(TCommonClass::GetIEVersion(), "");
}

TEST(SystemInformation, MemoryFiguresAreConsistent) {
    const TMemoryStatus memory = TCommonClass::GetMemoryStatus();
    EXPECT_GT(memory.TotalPhys, 0u);
    EXPECT_LE(memory.AvailPhys, memory.TotalPhys);
    // Equality is allowed, so a machine without swap space passes as well.
    EXPECT_GE(memory.TotalPageFile, memory.TotalPhys);
    EXPECT_LE(memory.AvailPageFile, memory.TotalPageFile);
    EXPECT_GT(memory.AvailVirtual, 0u);
    EXPECT_LT(memory.AvailVirtual, memory.TotalVirtual);
}

}  // namespace
