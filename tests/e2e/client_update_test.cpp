// The client's own update decision end to end: the real client and the real launcher installed
// side by side, run as an unprivileged user with the default machine folder, the demo server
// announcing an update and serving a signed update folder, on a private X display with a window
// manager. Boxes go to a file (NEMRIX_MESSAGE_BOX_LOG).

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "DisplayTools.h"
#include "Process.h"
#include "UserAccount.h"
#include "XvfbSession.h"
#include "ZipFixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

using namespace std::chrono_literals;
using demoservertest::DemoServerProcess;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The program with the major number of its version note raised, as a newer build carries it.
QByteArray WithMajorVersion(QByteArray program, unsigned major) {
    QByteArray note("\x07\0\0\0\x10\0\0\0\x01\0\0\0nemrix\0\0", 20);
    const qsizetype at = program.indexOf(note);
    if (at >= 0) {
        const qsizetype number = at + note.size();
        program[number] = char(major & 0xff);
        program[number + 1] = char((major >> 8) & 0xff);
    }
    return program;
}

class ClientUpdate : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = testsupport::XvfbSession::Start({}, &error);
        ASSERT_TRUE(display_) << error;
        sandbox_.environment().insert("DISPLAY", QString::fromStdString(display_->display()));
        sandbox_.environment().insert("QT_QPA_PLATFORM", "xcb");
        sandbox_.environment().insert("NEMRIX_MESSAGE_BOX_LOG", sandbox_.path("boxes.txt"));
        sandbox_.environment().insert("NEMRIX_SERVICE_BACKEND", "record");
        if (!AsTheTestsUser()) {
            // As a user runs it: not root, and the machine's data folder where it is by default,
            // which such a user may not write.
            sandbox_.environment().remove("NEMRIX_COMMON_APPDATA");
            sandbox_.leaveRoot();
        }
        sandbox_.useInstalledCopy();
        QFile::remove(sandbox_.path("install/launcher"));
        ASSERT_TRUE(QFile::copy(NEMRIX_LAUNCHER, sandbox_.path("install/launcher")));
        // The server's data with an announcement of its own and an update folder.
        const auto data = std::filesystem::path(sandbox_.path("server").toStdString());
        std::filesystem::copy(DemoServerProcess::defaultDataFolder(), data,
                              std::filesystem::copy_options::recursive);
        Announce(1, 1, 1);
    }

    void TearDown() override {
        for (const char* program : {"install/nemrix", "install/launcher"}) {
            for (const pid_t pid : platform::process::findByExecutable(
                     sandbox_.path(program).toStdString(), sandbox_.user())) {
                platform::process::stop(pid, 5000ms, sandbox_.user());
            }
        }
    }

    // An update is installed by a user: the client runs as nobody when the test is root.
    virtual bool AsTheTestsUser() const { return false; }

    void Announce(int installVer, int currentCount, int mustCount) {
        const QString file = sandbox_.path("server/service.json");
        QJsonObject info = QJsonDocument::fromJson(ReadFile(file)).object();
        info["Update"] = QJsonObject{
            {"InstallVer", installVer}, {"CurrentCount", currentCount}, {"MustCount", mustCount}};
        WriteFile(file, QJsonDocument(info).toJson());
    }

    // The update folder: a refreshed launcher (a newer version note) and a file the launcher's
    // own run adds.
    void PrepareUpdateFolder() {
        const QString folder = sandbox_.path("server/update");
        const QByteArray launcher = WithMajorVersion(ReadFile(NEMRIX_LAUNCHER), 2);
        WriteZip(folder + "/launcher.zip",
                 {{"launcher", launcher.toStdString(), 0100755u}, {"refreshed.txt", "yes", 0}});
        WriteZip(folder + "/note.zip", {{"note.txt", "from the update", 0100644u}});
        WriteFile(folder + "/update.json", R"({"List":[
            {"Name":"launcher","ZipName":"launcher.zip","UnzipName":"launcher","UnzipPath":"",
             "Must":true,"RequiredVer":0,"Version":"2.0.0"},
            {"Name":"note","ZipName":"note.zip","UnzipName":"note.txt","UnzipPath":"",
             "Must":true,"RequiredVer":0,"Version":"1.0.0"}]})");
    }

    void StartServer(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"--data", sandbox_.path("server").toStdString(),
                                              "--update-key-folder",
                                              sandbox_.path("key").toStdString()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        server_ = std::make_unique<DemoServerProcess>(arguments);
        sandbox_.environment().insert("NEMRIX_SERVER_HOST",
                                      QStringLiteral("127.0.0.1:%1").arg(server_->port()));
    }

    // The installation trusts the key the demo server signs with.
    void TrustServerKey() {
        ASSERT_TRUE(sandbox_.reg(
            {"ADD", "HKLM\\Software\\Zephlor", "/v", "UpdatePublicKey", "/d",
             QString::fromLatin1(ReadFile(sandbox_.path("key/update-public.pem"))), "/f"}));
    }

    std::vector<pid_t> RunningClients() const {
        return platform::process::findByExecutable(sandbox_.path("install/nemrix").toStdString(),
                                                   sandbox_.user());
    }

    int ProgramStarts() const {
        return static_cast<int>(sandbox_.eventLog().filter("========== PROGRAM START").size());
    }

    QString Boxes() const { return QString::fromUtf8(ReadFile(sandbox_.path("boxes.txt"))); }

    template <typename Condition>
    static bool Eventually(Condition condition, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(100);
        }
        return condition();
    }

    QString LauncherLog() const {
        return QString::fromUtf8(
            ReadFile(sandbox_.path("home/Documents/Zephlor/log/launcher/EVENT") +
                     QDate::currentDate().toString("yyyyMMdd") + ".log"));
    }

    std::string Context() const {
        return "boxes:\n" + Boxes().toStdString() + "\nlauncher:\n" + LauncherLog().toStdString() +
               "\n" + sandbox_.clientErrors();
    }

    std::unique_ptr<testsupport::XvfbSession> display_;
    std::unique_ptr<DemoServerProcess> server_;
    ClientSandbox sandbox_;
};

TEST_F(ClientUpdate, NothingNewShowsTheLogInPageAndStartsNoLauncher) {
    StartServer();
    ClientProcess& client = sandbox_.start();
    ASSERT_TRUE(sandbox_.waitForLog("LoadEnd MAIN lsLogin : 200", 90s)) << Context();
    const QStringList log = sandbox_.eventLog();
    EXPECT_FALSE(log.filter("DoUpdate : GetServerVersion : ").isEmpty()) << Context();
    EXPECT_TRUE(log.filter("StartUpdate:").isEmpty());
    EXPECT_TRUE(sandbox_.stop(client));
    // The only launcher start is the exit path's.
    EXPECT_TRUE(Eventually([&] { return RunningClients().empty(); }));
    EXPECT_TRUE(Boxes().isEmpty()) << Context();
}

TEST_F(ClientUpdate, CountsCallingForAnUpdateRefreshTheLauncherAndTheNewClientComesUp) {
    PrepareUpdateFolder();
    Announce(1, 2, 2);
    StartServer();
    TrustServerKey();
    sandbox_.start();
    ASSERT_TRUE(sandbox_.waitForLog(
        "DoUpdateToUpdateFile : StartUpdate : Update : Copy OK : launcher", 90s))
        << Context();
    EXPECT_EQ(ReadFile(sandbox_.path("install/refreshed.txt")), "yes");
    // The archive was fetched into the user's own data folder, where no one else may look.
    const QFile::Permissions work =
        QFileInfo(sandbox_.path("data/Zephlor/update/launcher")).permissions();
    EXPECT_TRUE(work.testFlag(QFile::WriteOwner));
    EXPECT_FALSE(work & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(sandbox_.waitForLog("StartUpdate: Ready Terminate", 30s)) << Context();
    const QStringList log = sandbox_.eventLog();
    EXPECT_FALSE(log.filter(QStringLiteral("-o part -i 1 -v 1 -c 2 -m 2 -p \"%1/nemrix/update/\"")
                                .arg(QString::fromStdString(server_->baseUrl())))
                     .isEmpty())
        << Context();
    // The launcher ends the old client, installs the update and starts the new one, which finds
    // nothing more to update and shows its log-in page.
    ASSERT_TRUE(Eventually([&] { return ProgramStarts() >= 2; }, 120s)) << Context();
    ASSERT_TRUE(sandbox_.waitForLog("LoadEnd MAIN lsLogin : 200", 90s)) << Context();
    EXPECT_EQ(ReadFile(sandbox_.path("install/note.txt")), "from the update");
    EXPECT_EQ(sandbox_.eventLog().filter("StartUpdate: Ready Terminate").size(), 1)
        << "no second update: " << Context();
    EXPECT_EQ(RunningClients().size(), 1u);
}

TEST_F(ClientUpdate, ABrokenLauncherArchiveIsNotCopied) {
    PrepareUpdateFolder();
    Announce(1, 2, 2);
    StartServer({"--broken-archive", "launcher.zip"});
    TrustServerKey();
    const QByteArray installed = ReadFile(sandbox_.path("install/launcher"));
    sandbox_.start();
    ASSERT_TRUE(
        sandbox_.waitForLog("DoUpdateToUpdateFile : StartUpdate : Update : Hash Mismatch", 90s))
        << Context();
    EXPECT_FALSE(QFile::exists(sandbox_.path("install/refreshed.txt")));
    EXPECT_EQ(ReadFile(sandbox_.path("install/launcher")), installed);
    // The launcher's own run meets the same broken archive: it refuses it, says so in a box,
    // the installation stays as it was and the old client runs again.
    EXPECT_TRUE(Eventually([&] { return !Boxes().isEmpty(); }, 120s)) << Context();
    EXPECT_TRUE(Eventually([&] { return RunningClients().size() == 1; }, 120s)) << Context();
    EXPECT_FALSE(QFile::exists(sandbox_.path("install/note.txt")));
}

TEST_F(ClientUpdate, AnUpdateFolderSignedByAnUntrustedKeyRefreshesNothing) {
    PrepareUpdateFolder();
    Announce(1, 2, 2);
    StartServer();
    const QByteArray installed = ReadFile(sandbox_.path("install/launcher"));
    sandbox_.start();
    ASSERT_TRUE(
        sandbox_.waitForLog("DoUpdateToUpdateFile : StartUpdate : Update : Not Trusted : ", 90s))
        << Context();
    EXPECT_TRUE(sandbox_.eventLog().filter("TFrmFileDownload").isEmpty()) << "nothing downloaded";
    EXPECT_EQ(ReadFile(sandbox_.path("install/launcher")), installed);
    EXPECT_FALSE(QFile::exists(sandbox_.path("install/refreshed.txt")));
}

TEST_F(ClientUpdate, AnUpdateFolderOlderThanTheAppliedUpdateRefreshesNothing) {
    PrepareUpdateFolder();
    Announce(1, 2, 2);
    StartServer();
    TrustServerKey();
    ASSERT_TRUE(sandbox_.reg({"ADD", "HKLM\\Software\\Zephlor", "/v", "UpdateSerial", "/t",
                              "REG_DWORD", "/d", "5", "/f"}));
    sandbox_.start();
    ASSERT_TRUE(sandbox_.waitForLog("Update : Not Trusted : the manifest's serial 1 is below", 90s))
        << Context();
    EXPECT_FALSE(QFile::exists(sandbox_.path("install/refreshed.txt")));
}

class ClientUpdateAsRoot : public ClientUpdate {
protected:
    bool AsTheTestsUser() const override { return true; }
};

// Run as root the update is refused, at the opening and at each log-in, and the log-in goes on:
// the one-time log-in of the command line is posted (the server knows nothing of its texts), and
// then the user's own log-in reaches the main page.
TEST_F(ClientUpdateAsRoot, AnAnnouncedUpdateIsNotInstalledAndTheLogInGoesOn) {
    if (platform::user::effectiveUid() != 0) {
        GTEST_SKIP() << "the client runs as root only when the test does";
    }
    PrepareUpdateFolder();
    Announce(1, 2, 2);
    StartServer();
    TrustServerKey();
    const QByteArray installed = ReadFile(sandbox_.path("install/launcher"));
    ClientProcess& client =
        sandbox_.start({"/nemrix_login", "DEMO.demo", "/auth_nonce", "not-granted", "x"});
    ASSERT_TRUE(sandbox_.waitForLog("StartUpdate: Skipped : running as root", 90s)) << Context();
    ASSERT_TRUE(sandbox_.waitForLog("DoRealLogin: demo, True, False", 60s)) << Context();
    ASSERT_TRUE(sandbox_.waitForLog("DoRealLogin Request", 60s)) << Context();
    EXPECT_TRUE(Eventually([&] {
        return Boxes().contains("로그인 세션이 만료되었습니다. 다시 로그인하세요.");
    })) << Context();
    EXPECT_EQ(server_->loginPosts(), 1) << server_->errorOutput();

    const qsizetype mark = sandbox_.eventLog().size();
    ASSERT_TRUE(e2e::ActivateWindowOf(display_->display(), client.pid(), 30s)) << Context();
    ASSERT_TRUE(e2e::TypeLogIn(display_->display(), "DEMO", "demo", demoservertest::demoPassword));
    ASSERT_TRUE(sandbox_.waitForLog("Logon : Success", 60s, mark)) << Context();

    // Refused at the opening and at both log-ins; the user is told once.
    EXPECT_EQ(sandbox_.eventLog().filter("StartUpdate: Skipped : running as root").size(), 3)
        << Context();
    EXPECT_EQ(Boxes().count("관리자(root) 권한으로 실행 중에는 업데이트를 설치하지 않습니다."), 1)
        << Context();
    EXPECT_TRUE(sandbox_.eventLog().filter("StartUpdate: Ready Terminate").isEmpty()) << Context();
    EXPECT_EQ(ReadFile(sandbox_.path("install/launcher")), installed);
    EXPECT_FALSE(QFile::exists(sandbox_.path("install/refreshed.txt")));
    EXPECT_TRUE(sandbox_.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
