// What script in the web application's page (as a hole in a message would put it there) and a
// command line can make the real client run or read, logged on to the real demo server.

#include "ClientLoginFixture.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using clientlogintest::ClientLogin;
using demoservertest::DemoServerProcess;

// A private file of the user's that no page or command line may have read or deleted.
QString WriteVictim(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(gone)");
}

// The demo server's data with script added to the application's main page: it asks the client
// to start the installation's programs with words of its own, then asks for "hostile-done".
std::filesystem::path HostileDataFolder(const std::filesystem::path& folder,
                                        const QString& script) {
    namespace fs = std::filesystem;
    fs::copy(DemoServerProcess::defaultDataFolder(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path page = folder / "web/main.html";
    std::ifstream in(page);
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    html.replace(html.find("</body>"), 7,
                 "<script>" + script.toStdString() +
                     "new Image().src = '/nemrix/web/hostile-done';</script></body>");
    std::ofstream(page, std::ios::trunc) << html;
    return folder;
}

// The page names the updater with Qt's plug-in switches and the client with a log-in that
// would read and delete a private key: neither program runs, nothing is read or deleted, and
// the client stays logged on.
TEST_F(ClientLogin, ThePageStartsNoneOfTheInstallationsProgramsWithItsOwnWords) {
    sandbox_.useInstalledCopy();
    const QString install = sandbox_.path("install/");
    const QString victim = WriteVictim(sandbox_.path("home/.ssh/id_ed25519"));
    const QString evil = sandbox_.path("evil");
    QDir().mkpath(evil);
    const QString script = QStringLiteral(
                               "pcFuncOpenShellWithParam('%1launcher', "
                               "'-platformpluginpath %2 -platform evil');"
                               "pcFuncOpenShellWithParam('%1nemrix', "
                               "'/nemrix_login DEMO.other /nemrix_credential %3');")
                               .arg(install, evil, victim);
    const std::filesystem::path data =
        HostileDataFolder(sandbox_.path("hostile-data").toStdString(), script);
    StartServer({"--data", data.string()});
    ClientProcess& client = StartClient();
    const qsizetype mark = LogMark();
    TypeLogIn("DEMO", "demo", demoservertest::demoPassword);
    ASSERT_TRUE(WaitForServerLine("GET /nemrix/web/hostile-done", 60s)) << server_->errorOutput();
    EXPECT_TRUE(sandbox_.waitForLog("Logon : Success", 60s, mark)) << sandbox_.clientErrors();
    const auto refusals = [&] {
        return sandbox_.eventLog().mid(mark).filter("OpenShellWithParam : refused").size();
    };
    for (int i = 0; i < 100 && refusals() < 2; ++i) {
        QThread::msleep(100);
    }
    QThread::msleep(2000);  // a started program would have run and handed over by now

    const QString log = sandbox_.eventLog().mid(mark).join('\n');
    EXPECT_EQ(refusals(), 2) << log.toStdString();
    EXPECT_EQ(sandbox_.launcherStarts(), QStringList()) << "the updater ran";
    EXPECT_EQ(Content(victim), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    EXPECT_FALSE(log.contains("ParamWork - /nemrix_login")) << log.toStdString();
    EXPECT_FALSE(log.contains("StopLoginAction")) << log.toStdString();
    EXPECT_TRUE(client.running());
    EXPECT_TRUE(sandbox_.stop(client));
}

// A log-in command line that names any file but the agent's hand-over as its credential file:
// the file is neither read nor deleted, and the user who is logged on stays so.
TEST_F(ClientLogin, ACredentialFileOutsideTheAgentsHandOverIsLeftAlone) {
    const QString victim = WriteVictim(sandbox_.path("home/.ssh/id_ed25519"));
    StartServer();
    ClientProcess& client = StartClient();
    TypeLogIn("DEMO", "demo", demoservertest::demoPassword);
    ASSERT_TRUE(sandbox_.waitForLog("Logon : Success", 60s)) << sandbox_.clientErrors();
    const qsizetype mark = LogMark();

    EXPECT_EQ(sandbox_.run({"/nemrix_login", "DEMO.other", "/nemrix_credential", victim}), 0);
    EXPECT_TRUE(sandbox_.waitForLog("ParamWork credential file refused", 20s, mark))
        << sandbox_.clientErrors();
    QThread::msleep(1000);
    const QString log = sandbox_.eventLog().mid(mark).join('\n');
    EXPECT_EQ(Content(victim), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    EXPECT_FALSE(log.contains("StopLoginAction")) << log.toStdString();
    EXPECT_FALSE(log.contains("DoRealLogin")) << log.toStdString();
    EXPECT_TRUE(client.running());
    EXPECT_TRUE(sandbox_.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
