/*
 * Runs the real client in a sandbox and checks how it starts, takes switches and ends, judged by
 * its event log, its exit code and the launcher starts the sandbox records. Each test builds its
 * own sandbox, sets it up before starting the client, and waits for a log line before relying on
 * the state that line reports. Checks for missing text come after the client has ended.
 */
#include "ClientSandbox.h"
#include "PrivateSystemBus.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Matches part of a line, so an expected text can stop before what varies: "PROGRAM START (Zephlor
// v" fits whatever version follows.
bool HasLine(const QStringList& lines, const QString& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

// Waits up to 10 s for the launcher stand-in to have been started `count` times.
QStringList WaitForLauncherStarts(const ClientSandbox& sandbox, int count) {
    // 200 rounds of 50 ms make the 10 s. On a timeout the shorter list is returned and the
    // caller's comparison fails, showing what did arrive.
    for (int i = 0; i < 200 && sandbox.launcherStarts().size() < count; ++i) {
        QThread::msleep(50);
    }
    return sandbox.launcherStarts();
}

TEST(ClientController, AnInstallSwitchEndsTheClientAtOnceAndTheLauncherStopsIt) {
    ClientSandbox sandbox;
    sandbox.useInstalledCopy();
    EXPECT_EQ(sandbox.run({"/NEMRIX_INSTALL"}), 0) << sandbox.clientErrors();
    // Comparing the whole list also fails on a second start already recorded or on another
    // argument.
    EXPECT_EQ(WaitForLauncherStarts(sandbox, 1), QStringList{"/kill"});
    const QStringList log = sandbox.eventLog();
    EXPECT_TRUE(HasLine(log, "ParamWork - /nemrix_install"));
    EXPECT_TRUE(HasLine(log, "TerminateApp : OnFormCreate ParamWork"));
    // The first flag is True here and False when the session ends, where no launcher start is
    // expected.
    EXPECT_TRUE(HasLine(log, "TMain Destroy : True, False"));
    EXPECT_TRUE(HasLine(log, "========== PROGRAM E N D (Zephlor v")) << sandbox.clientErrors();
}

TEST(ClientController, TheEndOfTheSessionStartsNoLauncherAndRemovesTheWindowFile) {
    ClientSandbox sandbox;
    sandbox.useInstalledCopy();
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    const QString infoDat = sandbox.path("data/Zephlor/udata/info.dat");
    ASSERT_TRUE(sandbox.waitForLog("OnFormCreate End"));
    QFile file(infoDat);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sandbox.clientErrors();
    // The file must hold one decimal number and a CR LF, nothing else; an empty file fails.
    EXPECT_TRUE(QString::fromLatin1(file.readAll()).contains(QRegularExpression("^\\d+\r\n$")));

    ASSERT_TRUE(sandbox.stop(client));
    EXPECT_FALSE(QFile::exists(infoDat));
    const QStringList log = sandbox.eventLog();
    EXPECT_TRUE(HasLine(log, "========== PROGRAM START (Zephlor v"));
    EXPECT_TRUE(HasLine(log, "SetViewMain"));
    EXPECT_TRUE(HasLine(log, "WMQueryEndSession"));
    EXPECT_TRUE(HasLine(log, "TMain Destroy : False, False"));
    EXPECT_TRUE(sandbox.launcherStarts().isEmpty());
}

TEST(ClientController, HandedOverSwitchesActInTheRunningClient) {
    ClientSandbox sandbox;
    sandbox.useInstalledCopy();
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();

    // A log-in request for another user; its values never reach the log.
    EXPECT_EQ(sandbox.run({"/nemrix_login", "ACME.kim.x", "/auth_nonce", "n0nce-s3cret", "x"}), 0);
    // Of "ACME.kim.x" the log shows only the middle part, kim.
    ASSERT_TRUE(sandbox.waitForLog("WndProc DoRealLogin : kim")) << sandbox.clientErrors();
    // Seven lines are more than a command line has: refused.
    EXPECT_EQ(sandbox.run({"/nemrix_show", "1", "2", "3", "4", "5"}), 0);
    // The six arguments above are logged as seven lines. The refusal must leave the client
    // running, since the next switch is handed to it.
    ASSERT_TRUE(sandbox.waitForLog("WM_COPYDATA refused : 7 lines"));
    EXPECT_TRUE(client.running());

    EXPECT_EQ(sandbox.run({"/nemrix_stopapp"}), 0);
    ASSERT_TRUE(client.wait(std::chrono::seconds(30))) << sandbox.clientErrors();
    EXPECT_EQ(WaitForLauncherStarts(sandbox, 1), QStringList{"/kill"});
    const QStringList log = sandbox.eventLog();
    EXPECT_TRUE(HasLine(log, "TerminateApp : WndProc ParamWork IsTerminateByParamWork"));
    EXPECT_FALSE(HasLine(log, "n0nce-s3cret")) << sandbox.clientErrors();
    EXPECT_FALSE(HasLine(log, "/auth_nonce"));
}

TEST(ClientController, TheSessionsLockAndUnlockReachTheController) {
    PrivateSystemBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ClientSandbox sandbox;
    sandbox.environment().insert("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    ASSERT_TRUE(sandbox.waitForLog("OnFormCreate End"));
    // The client asks for its session after its window exists; give the answer time to arrive.
    for (int i = 0; i < 100 && !sandbox.eventLog().join('\n').contains("WTS Session Lock"); ++i) {
        // Sent again each round, up to 100 times, because a signal sent before the client listens
        // is lost.
        ASSERT_TRUE(bus.sendSessionSignal("Lock"));
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    ASSERT_TRUE(sandbox.waitForLog("WTS Session Lock")) << sandbox.clientErrors();
    // Once is enough: the logged Lock proves that the client is listening.
    ASSERT_TRUE(bus.sendSessionSignal("Unlock"));
    ASSERT_TRUE(sandbox.waitForLog("WTS Session Unlock")) << sandbox.clientErrors();
    EXPECT_TRUE(sandbox.stop(client));
}

TEST(ClientController, WithoutALoginManagerTheClientRunsAndSaysWhy) {
    ClientSandbox sandbox;
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    // The missing bus is only logged; the main window has already come up by then.
    ASSERT_TRUE(sandbox.waitForLog("WTSRegisterSessionNotification Error: no system bus"))
        << sandbox.clientErrors();
    EXPECT_TRUE(sandbox.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist while the tests run, as the lock test processes events through it.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
