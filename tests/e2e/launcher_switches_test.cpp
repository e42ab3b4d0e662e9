// The launcher's single switches and its refusals, as the client and the installer use them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <string>

#include "LauncherWorld.h"
#include "Process.h"
#include "Registry.h"
#include "ZipFixture.h"

namespace {

TEST(LauncherSwitches, RestartAndKillActOnTheRunningClient) {
    LauncherWorld world;
    const pid_t first = world.startClient();
    ASSERT_TRUE(world.waitForClientRuns(1));

    ASSERT_EQ(world.runLauncher({"/restart"}), 0);
    ASSERT_TRUE(world.waitForClientRuns(2));
    EXPECT_EQ(world.clientRuns().last(), world.install("nemrix"));
    const auto running = world.runningClients();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_NE(running.front(), first);
    EXPECT_TRUE(world.launcherLog().contains(
        world.launcherLog()
            .filter(QStringLiteral("Check Main : /restart : %1 : 1").arg(first))
            .value(0, "missing")))
        << world.launcherLog().join('\n').toStdString();

    ASSERT_EQ(world.runLauncher({"/kill"}), 0);
    EXPECT_TRUE(world.runningClients().empty());
    EXPECT_FALSE(
        world.launcherLog()
            .filter(QStringLiteral("Check Main : /kill : %1 : %1 : 1").arg(running.front()))
            .isEmpty());
    ASSERT_EQ(world.runLauncher({"/kill"}), 0);
    EXPECT_FALSE(world.launcherLog().filter("Check Main : /kill : -1 : 0 : 1").isEmpty());
    EXPECT_EQ(world.boxes(), "");
    EXPECT_EQ(world.launcherLog().filter("===== End =====").size(), 3) << "one for each run";
}

// Every uid of the process: real, effective, saved and file system.
std::string UidLine(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Uid:")) {
            return line;
        }
    }
    return {};
}

TEST(LauncherSwitches, ARootLauncherStartsTheClientAsTheUserWhoAskedInThatUsersName) {
    LauncherWorld world;
    ASSERT_EQ(world.runLauncher({"/setup"}), 0);
    ASSERT_TRUE(world.waitForClientRuns(1));
    const auto running = world.runningClients();
    ASSERT_EQ(running.size(), 1u);
    const std::string user = std::to_string(LauncherWorldUser);
    EXPECT_EQ(UidLine(running.front()), "Uid:\t" + user + "\t" + user + "\t" + user + "\t" + user);
    const auto environment = platform::process::environmentOf(running.front());
    EXPECT_EQ(environment.at("USER"), "nobody");
    EXPECT_EQ(environment.at("HOME"), "/nonexistent") << "the account's home, not root's";
    EXPECT_FALSE(environment.contains("XDG_RUNTIME_DIR")) << "no folder of root's session";
    EXPECT_EQ(world.boxes(), "");
}

TEST(LauncherSwitches, ARootLauncherWithNoUserToActForNeverStartsTheClient) {
    LauncherWorld world;
    const pid_t running = world.startClient();
    ASSERT_TRUE(world.waitForClientRuns(1));
    ::unsetenv("SUDO_UID");
    const QString refusal = QStringLiteral(
        "StartMainProgram Refused : the launcher runs as root without SUDO_UID or PKEXEC_UID and "
        "never starts the client as root; start the launcher as the user, or through sudo or "
        "pkexec");
    const QString box = QStringLiteral(
        "제플로 메신저\n관리자(root) 계정으로는 메신저를 시작하지 않습니다.\r\n"
        "launcher를 사용자 계정으로 실행하거나 sudo 또는 pkexec로 실행해 주세요.\n\n");
    for (const char* call : {"/setup", "/restart"}) {
        SCOPED_TRACE(call);
        QFile::remove(world.root("boxes.txt"));
        ASSERT_EQ(world.runLauncher({call}), 0);
        EXPECT_EQ(world.boxes(), box);
        EXPECT_FALSE(world.launcherLog().filter(refusal).isEmpty())
            << world.launcherLog().join('\n').toStdString();
        EXPECT_EQ(world.clientRuns().size(), 1) << "no client was started";
        EXPECT_EQ(world.runningClients(), std::vector<pid_t>{running}) << "the user's stays";
        EXPECT_TRUE(
            platform::process::findByExecutable(world.install("nemrix").toStdString()).empty())
            << "none runs as root";
    }
}

TEST(LauncherSwitches, SetupStartsTheClientAndOtherCallsAreRefusedOrIgnored) {
    LauncherWorld world;
    ASSERT_EQ(world.runLauncher({"/setup"}), 0);
    ASSERT_TRUE(world.waitForClientRuns(1));
    EXPECT_EQ(world.clientRuns().last(), world.install("nemrix"));

    ASSERT_EQ(world.runLauncher({"/SETUP"}), 0);
    EXPECT_EQ(world.boxes(), "") << "an unknown single argument ends silently";
    ASSERT_EQ(world.runLauncher({"-o", "Full", "-i", "3", "-v", "4", "-c", "1", "-m", "1", "-p",
                                 "http://127.0.0.1:1/"}),
              0);
    EXPECT_EQ(world.boxes(),
              "제플로 메신저\n업데이트 정보가 올바르지 않습니다.\r\n업데이트가 중지되었습니다."
              "\r\n\r\n상황이 지속될 경우 프로그램을 다시 설치해주세요.\n\n");
    EXPECT_FALSE(world.launcherLog().filter("Invalid Param Info : ").isEmpty());
    EXPECT_EQ(world.clientRuns().size(), 1);
    const QStringList log = world.launcherLog();
    EXPECT_EQ(log.filter("===== End =====").size(), 3) << log.join('\n').toStdString();
}

// Whoever starts the launcher cannot hand Qt a platform plug-in: Qt's switches are dropped and
// logged, and the launcher's own call still works.
TEST(LauncherSwitches, QtsOwnSwitchesAreIgnoredAndTheCallStillWorks) {
    LauncherWorld world;
    QDir().mkpath(world.root("evil"));
    ASSERT_EQ(world.runLauncher({"-platformpluginpath", world.root("evil"), "-platform", "evil",
                                 "/setup", "--no-sandbox"}),
              0);
    ASSERT_TRUE(world.waitForClientRuns(1));
    EXPECT_EQ(world.clientRuns().last(), world.install("nemrix"));
    for (const char* word : {"Ignored : -platformpluginpath", "Ignored : -platform",
                             "Ignored : evil", "Ignored : --no-sandbox"}) {
        EXPECT_FALSE(world.launcherLog().filter(word).isEmpty())
            << word << "\n"
            << world.launcherLog().join('\n').toStdString();
    }
    EXPECT_EQ(world.boxes(), "");
}

// The installation's language speaks in the invalid-parameter box as everywhere else.
TEST(LauncherSwitches, TheInvalidParameterBoxIsInTheInstallationsLanguage) {
    LauncherWorld world;
    QDir().mkpath(world.install("plugin/lang"));
    WriteAll(world.install("plugin/lang/lang_1033.dat"),
             "\xEF\xBB\xBFIDS_STRING_1000=Messenger\r\nIDS_STRING_1236=The update information is "
             "not valid.\r\nIDS_STRING_1237=The update stopped.\r\nIDS_STRING_1238=Reinstall.\r\n");
    platform::registry::Key::open(platform::registry::Root::CurrentUser, "Software\\Zephlor", true)
        ->writeString("InstallLang", "1033");
    ASSERT_EQ(world.runLauncher({"-o", "part", "-i", "3"}), 0);
    EXPECT_EQ(world.boxes(),
              "Messenger\nThe update information is not valid.\r\nThe update "
              "stopped.\r\n\r\nReinstall.\n\n");
}

TEST(LauncherSwitches, ASecondLauncherEndsAtOnceWhileOneRuns) {
    LauncherWorld world;
    world.trustOtherKey();
    // An update run waiting on a server that never answers keeps the first one busy.
    const SilentPort silent;
    const pid_t first = world.startLauncher(
        UpdateArguments("part", QStringLiteral("http://127.0.0.1:%1/").arg(silent.port())));
    ASSERT_TRUE(world.waitForLog("Update Start"));
    ASSERT_EQ(world.runLauncher({"/setup"}, std::chrono::seconds(10)), 0);
    EXPECT_TRUE(world.clientRuns().isEmpty()) << "the second launcher did nothing";
    EXPECT_FALSE(world.waitForLauncher(first, std::chrono::seconds(0)));
}

}  // namespace
