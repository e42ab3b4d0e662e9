// The launcher's "/restart" and "/kill" against the real client, as the client's own exit path
// and the installer use them.
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "ClientSandbox.h"
#include "Process.h"

namespace {

using namespace std::chrono_literals;

std::vector<pid_t> RunningClients(const ClientSandbox& sandbox) {
    return platform::process::findByExecutable(sandbox.path("install/nemrix").toStdString());
}

int ProgramStarts(const ClientSandbox& sandbox) {
    return static_cast<int>(sandbox.eventLog().filter("========== PROGRAM START").size());
}

// The real launcher beside the installed client; every client it started is ended at the end.
class LauncherWithClient : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox_.useInstalledCopy();
        QFile::remove(sandbox_.path("install/launcher"));
        ASSERT_TRUE(QFile::copy(NEMRIX_LAUNCHER, sandbox_.path("install/launcher")));
        sandbox_.environment().insert("NEMRIX_MESSAGE_BOX_LOG", sandbox_.path("boxes.txt"));
    }
    void TearDown() override {
        for (const pid_t pid : RunningClients(sandbox_)) {
            platform::process::stop(pid, 5000ms);
        }
    }
    int Launcher(const QStringList& arguments) {
        return sandbox_.runTool(sandbox_.path("install/launcher"), arguments, 60s);
    }
    QStringList LauncherLog() const {
        QFile file(sandbox_.path("home/Documents/Zephlor/log/launcher/EVENT") +
                   QDate::currentDate().toString("yyyyMMdd") + ".log");
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts)
                   : QStringList();
    }
    template <typename Condition>
    static bool Eventually(Condition condition) {
        for (int i = 0; i < 600 && !condition(); ++i) {
            QThread::msleep(50);
        }
        return condition();
    }

    ClientSandbox sandbox_;
};

// The sandbox's client runs as root, as the test does: a root launcher with no user to act for
// leaves it running on "/restart" rather than start a client as root; "/kill" ends it.
TEST_F(LauncherWithClient, RestartAsRootLeavesTheClientAndKillEndsIt) {
    ClientProcess& client = sandbox_.start();
    ASSERT_TRUE(sandbox_.waitForMainWindow(client)) << sandbox_.clientErrors();
    const auto first = RunningClients(sandbox_);
    ASSERT_EQ(first.size(), 1u);

    sandbox_.environment().remove("SUDO_UID");
    sandbox_.environment().remove("PKEXEC_UID");
    ASSERT_EQ(Launcher({"/restart"}), 0);
    EXPECT_FALSE(LauncherLog().filter("StartMainProgram Refused : ").isEmpty())
        << LauncherLog().join('\n').toStdString();
    QFile boxes(sandbox_.path("boxes.txt"));
    EXPECT_TRUE(boxes.open(QIODevice::ReadOnly) && boxes.readAll().contains("sudo"));
    EXPECT_EQ(RunningClients(sandbox_), first);
    EXPECT_EQ(ProgramStarts(sandbox_), 1);

    ASSERT_EQ(Launcher({"/kill"}), 0);
    EXPECT_TRUE(Eventually([&] { return RunningClients(sandbox_).empty(); }));
    EXPECT_FALSE(
        LauncherLog().filter(QStringLiteral("Check Main : /kill : %1 : ").arg(first[0])).isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
