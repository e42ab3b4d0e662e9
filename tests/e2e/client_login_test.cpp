// Log-in end to end: the real client against the real demo server on a private X display, the
// user's keys typed into the log-in view through the display's test extension.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "XvfbSession.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Runs xdotool on display; true on exit code 0.
bool XDo(const std::string& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

TEST(ClientLogin, TheTypedLogInLandsOnTheMainPage) {
    std::string error;
    const auto display = testsupport::XvfbSession::Start({}, &error);
    ASSERT_TRUE(display) << error;
    demoservertest::DemoServerProcess server;
    ClientSandbox sandbox;
    sandbox.environment().insert("NEMRIX_SERVER_HOST",
                                 QStringLiteral("127.0.0.1:%1").arg(server.port()));
    sandbox.environment().insert("DISPLAY", QString::fromStdString(display->display()));
    sandbox.environment().insert("QT_QPA_PLATFORM", "xcb");
    QProcess& client = sandbox.start();
    ASSERT_TRUE(sandbox.waitForLog("LoadEnd MAIN lsLogin : 200", 60s)) << sandbox.clientErrors();
    // The window opens as from the tray; the focus is on the id edit.
    sandbox.run({"/nemrix_show"}, 30s);
    const QString pid = QString::number(client.processId());
    ASSERT_TRUE(XDo(display->display(), {"search", "--sync", "--onlyvisible", "--pid", pid,
                                         "windowactivate", "windowfocus", "--sync"}))
        << sandbox.clientErrors();
    ASSERT_TRUE(XDo(display->display(),
                    {"key", "--delay", "50", "shift+Tab", "type", "--delay", "30", "DEMO"}));
    ASSERT_TRUE(XDo(display->display(), {"key", "Tab", "type", "--delay", "30", "demo"}));
    ASSERT_TRUE(XDo(display->display(), {"key", "Tab", "type", "--delay", "30", "demo1234"}));
    ASSERT_TRUE(XDo(display->display(), {"key", "Return"}));

    ASSERT_TRUE(sandbox.waitForLog("Logon : Success", 60s)) << sandbox.clientErrors();
    EXPECT_TRUE(sandbox.waitForLog("LoadEnd MAIN Waiting Main : 200", 10s));
    EXPECT_TRUE(sandbox.waitForLog("CallbackGetText_UserLogon RESULT: SUCCESS", 1s));
    // The password never reaches the log.
    EXPECT_FALSE(sandbox.eventLog().join('\n').contains("demo1234"));
    EXPECT_TRUE(sandbox.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
