/*
 * Checks that both ways of registering a program with the firewall only log that this is not
 * supported on Linux, and that the free function returns false.
 */
#include "FireWall.h"
#include "uCommon_network.h"
#include "uGlobal.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FireWall, RegistrationIsALoggedNoOpOnLinux) {
    QTemporaryDir logs;
    LogThread->SetLogFolder(logs.path());

    EXPECT_FALSE(AddApplicationToFirewall("Nemrix", "/opt/nemrix/nemrix"));
    TCommonClass::AddFirewallException("Nemrix", "/opt/nemrix/nemrix");
    LogThread->Terminate();

    QByteArray written;
    for (QDirIterator it(logs.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        written += file.readAll();
    }
    // One line from each call, counted over all files below the folder, whatever their names.
    EXPECT_EQ(written.count("/opt/nemrix/nemrix : not supported on this platform"), 2)
        << written.toStdString();
}

}  // namespace
