#include "ClientSandbox.h"

#include "InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString Program = QStringLiteral(NEMRIX_PROGRAM);

int IndexOfLine(const QStringList& lines, const QString& text) {
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text)) {
            return i;
        }
    }
    return -1;
}

void WriteMarker(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("cached");
}

TEST(ClientStartup, FirstInstanceRunsItsLoopAndEndsThroughItsExitPath) {
    ClientSandbox sandbox;
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    ASSERT_TRUE(sandbox.stop(client));
    EXPECT_EQ(client.wait(std::chrono::seconds(0)), 0);

    const QStringList log = sandbox.eventLog();
    const int init = IndexOfLine(log, "###INIT###");
    const int start = IndexOfLine(log, "###START###");
    const int duplCheck = IndexOfLine(log, "###DUPL CHECK###");
    const int final = IndexOfLine(log, "###FINAL###");
    ASSERT_GE(init, 0);
    EXPECT_LT(init, start);
    EXPECT_LT(start, duplCheck);
    EXPECT_LT(duplCheck, final);
    EXPECT_EQ(IndexOfLine(log, "Setting Error"), -1) << log.join('\n').toStdString();
    // Every line starts with its time stamp to the millisecond.
    EXPECT_TRUE(QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] ###START###$)")
                    .match(log[start])
                    .hasMatch())
        << log[start].toStdString();
}

// Whoever starts the client cannot hand Qt a platform plug-in nor the browser engine a switch:
// both are dropped and named on standard error, and the client comes up as usual.
TEST(ClientStartup, QtsAndTheEnginesSwitchesOnTheCommandLineAreIgnored) {
    ClientSandbox sandbox;
    QDir().mkpath(sandbox.path("evil"));
    ClientProcess& client =
        sandbox.start({"-platformpluginpath", sandbox.path("evil"), "-platform", "evil",
                       "--renderer-cmd-prefix=" + sandbox.path("evil/prefix")});
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    const std::string errors = sandbox.clientErrors();
    const QString prefix = "--renderer-cmd-prefix=" + sandbox.path("evil/prefix");
    for (const QString& word :
         {QString("-platformpluginpath"), QString("-platform"), QString("evil"), prefix}) {
        EXPECT_NE(errors.find("nemrix: ignored: " + word.toStdString() + "\n"), std::string::npos)
            << errors;
    }
    ASSERT_TRUE(sandbox.stop(client));
}

TEST(ClientStartup, SecondStartHandsItsCommandLineToTheRunningInstanceAndEnds) {
    ClientSandbox sandbox;
    ClientProcess& first = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(first)) << sandbox.clientErrors();

    EXPECT_EQ(sandbox.run({"/nemrix_show"}), 0) << sandbox.clientErrors();
    ASSERT_TRUE(sandbox.waitForLog("WM_COPYDATA > ")) << sandbox.clientErrors();
    const QStringList log = sandbox.eventLog();
    const QString received = log[IndexOfLine(log, "WM_COPYDATA > ")];
    // Exactly two lines: the program path and the switch.
    EXPECT_TRUE(received.endsWith("WM_COPYDATA > " + Program + " | /nemrix_show"))
        << received.toStdString();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(sandbox.stop(first));
}

TEST(ClientStartup, SecondStartWithoutARunningMainWindowSendsNothingAndEnds) {
    ClientSandbox sandbox;
    // Another instance holds the lock but has no main window yet.
    qputenv("XDG_RUNTIME_DIR", sandbox.path("runtime").toLocal8Bit());
    platform::InstanceLock heldByOther("Zephlor");
    ASSERT_EQ(heldByOther.state(), platform::InstanceLock::State::First);

    EXPECT_EQ(sandbox.run({"/nemrix_show"}), 0) << sandbox.clientErrors();
    const QStringList log = sandbox.eventLog();
    EXPECT_GE(IndexOfLine(log, "###DUPL CHECK###"), 0);
    EXPECT_EQ(IndexOfLine(log, "WM_COPYDATA"), -1);
}

TEST(ClientStartup, FirstStartOfAnInstallationWithoutTheClientLibraryEndsNamingIt) {
    ClientSandbox sandbox;
    sandbox.useInstalledCopy();
    const QString library = sandbox.path("install/libnemrix_client.so");
    ASSERT_TRUE(QFile::remove(library));

    EXPECT_EQ(sandbox.run({}), 1);
    EXPECT_NE(sandbox.clientErrors().find(library.toStdString()), std::string::npos)
        << sandbox.clientErrors();
}

TEST(ClientStartup, OnlyTheFirstStartAfterAnUpdateClearsTheBrowserCache) {
    ClientSandbox sandbox;
    const QString marker = sandbox.path("data/Zephlor/cache/marker.txt");
    WriteMarker(marker);
    ASSERT_TRUE(sandbox.reg({"add", "HKCU\\Software\\Zephlor\\Update", "/v", "Update", "/t",
                             "REG_SZ", "/d", "1", "/f"}));

    ClientProcess& afterUpdate = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(afterUpdate)) << sandbox.clientErrors();
    ASSERT_TRUE(sandbox.stop(afterUpdate));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(sandbox.reg({"query", "HKCU\\Software\\Zephlor\\Update", "/v", "Update"}));

    WriteMarker(marker);
    ClientProcess& later = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(later)) << sandbox.clientErrors();
    ASSERT_TRUE(sandbox.stop(later));
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(ClientStartup, BrowserRuntimeFailureIsLoggedAndStartUpGoesOn) {
    ClientSandbox sandbox;
    sandbox.environment().insert("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    const QStringList log = sandbox.eventLog();
    const int settingError = IndexOfLine(log, "Setting Error > ");
    ASSERT_GE(settingError, 0);
    EXPECT_TRUE(log[settingError].contains("/nonexistent/QtWebEngineProcess"));
    EXPECT_LT(settingError, IndexOfLine(log, "###DUPL CHECK###"));
    EXPECT_TRUE(sandbox.stop(client));
}

TEST(ClientStartup, FirstInstanceEndsAnotherProcessOfTheSameProgram) {
    ClientSandbox sandbox;
    // A stray process of the same program that holds no lock where the new one looks.
    sandbox.useRuntimeFolder("runtime-stray");
    ClientProcess& stray = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(stray)) << sandbox.clientErrors();

    sandbox.useRuntimeFolder("runtime");
    ClientProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForMainWindow(client)) << sandbox.clientErrors();
    EXPECT_TRUE(stray.wait(std::chrono::seconds(30)));
    EXPECT_TRUE(client.running());
    EXPECT_TRUE(sandbox.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
