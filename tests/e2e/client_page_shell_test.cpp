// What script in the web application's page (as a hole in a message would put it there) and a
// command line can make the real client run or read, logged on to the real demo server.

#include "ClientLoginFixture.h"

#include "UserAccount.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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
// to start the installation's programs with words of its own, then asks for "hostile-done". It
// goes on to "probe.html" as soon as a file only the next server has ("swap.js") is there.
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
                     "new Image().src = '/nemrix/web/hostile-done';"
                     "(function poll() { var s = document.createElement('script');"
                     " s.src = '/nemrix/web/swap.js?' + Date.now();"
                     " s.onload = function () { location.href = '/nemrix/web/probe.html'; };"
                     " s.onerror = function () { setTimeout(poll, 300); };"
                     " document.body.appendChild(s); })();</script></body>");
    std::ofstream(page, std::ios::trunc) << html;
    return folder;
}

// The data of a server that another local user runs on the application's address: its page
// reports what the device-id function gave it ("none" without one) and whether a picture of the
// installation's resources loaded through "localres:".
std::filesystem::path SwappedDataFolder(const std::filesystem::path& folder,
                                        const QString& picture) {
    namespace fs = std::filesystem;
    fs::copy(DemoServerProcess::defaultDataFolder(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(folder / "web/swap.js", std::ios::trunc) << "\n";
    std::ofstream(folder / "web/probe.html", std::ios::trunc)
        << "<html><body><script>var f = window.pcFuncGetDeviceId;"
           "var got = typeof f === 'function' ? String(f()) : 'none';"
           "function report(picture) { new Image().src = '/nemrix/web/probe-bridge-' +"
           " encodeURIComponent(got) + '-picture-' + picture; }"
           "var i = new Image(); i.onload = function () { report('loaded'); };"
           "i.onerror = function () { report('refused'); };"
           "i.src = 'localres://"
        << picture.toStdString() << "';</script></body></html>";
    return folder;
}

void WriteText(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The user's desktop applications: one a type, each copying what it was given to a file named
// after it ("opened-as-text" ...); folders are shown by a link to them.
void InstallHandlers(const ClientSandbox& sandbox) {
    const auto handler = [&](const QString& name, const QString& types, const QString& exec) {
        WriteText(sandbox.path("data/applications/" + name + ".desktop"),
                  ("[Desktop Entry]\nType=Application\nName=" + name + "\nMimeType=" + types +
                   "\nExec=" + exec + "\n")
                      .toUtf8());
    };
    handler("text", "text/plain;", "/bin/cp %f " + sandbox.path("opened-as-text"));
    handler("html", "text/html;", "/bin/cp %f " + sandbox.path("opened-as-html"));
    handler("postscript", "application/postscript;image/x-eps;",
            "/bin/cp %f " + sandbox.path("opened-as-postscript"));
    handler("folder", "inode/directory;", "/bin/ln -s %f " + sandbox.path("shown-folder"));
    WriteText(sandbox.path("config/mimeapps.list"),
              "[Default Applications]\ntext/plain=text.desktop\ntext/html=html.desktop\n"
              "application/postscript=postscript.desktop\nimage/x-eps=postscript.desktop\n"
              "inode/directory=folder.desktop\n");
}

// The page names the updater with Qt's plug-in switches and the client with a log-in that
// would read and delete a private key: neither program runs, nothing is read or deleted, and
// the client stays logged on. Another local user's server that takes the application's port
// later gets no bridge. The files it opens go to the user's application for the type the
// client found, whatever the content further on says: a text whose later part is HTML to the
// text application, and a PostScript figure to none (its folder is shown).
TEST_F(ClientLogin, ThePageStartsNoneOfTheInstallationsProgramsWithItsOwnWords) {
    sandbox_.useInstalledCopy();
    const QString install = sandbox_.path("install/");
    const QString victim = WriteVictim(sandbox_.path("home/.ssh/id_ed25519"));
    const QString evil = sandbox_.path("evil");
    QDir().mkpath(evil);
    InstallHandlers(sandbox_);
    const QByteArray notes = QByteArray(300, 'a') + "\n<html><script>alert(1)</script></html>\n";
    WriteText(sandbox_.path("home/Documents/notes.txt"), notes);
    WriteText(sandbox_.path("home/Documents/figures/figure.eps"),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n");
    const QString script =
        QStringLiteral(
            "pcFuncOpenShellWithParam('%1launcher', "
            "'-platformpluginpath %2 -platform evil');"
            "pcFuncOpenShellWithParam('%1nemrix', "
            "'/nemrix_login DEMO.other /nemrix_credential %3');"
            "pcFuncOpenShell('%4');pcFuncOpenShell('%5');")
            .arg(install, evil, victim, sandbox_.path("home/Documents/notes.txt"),
                 sandbox_.path("home/Documents/figures/figure.eps"));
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

    const auto opened = [&] {
        return QFileInfo::exists(sandbox_.path("opened-as-text")) &&
               QFileInfo(sandbox_.path("shown-folder")).isSymLink();
    };
    for (int i = 0; i < 100 && !opened(); ++i) {
        QThread::msleep(100);
    }
    EXPECT_EQ(Content(sandbox_.path("opened-as-text")), notes) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sandbox_.path("opened-as-html")));
    EXPECT_FALSE(QFileInfo::exists(sandbox_.path("opened-as-postscript")));
    EXPECT_EQ(QFileInfo(sandbox_.path("shown-folder")).symLinkTarget(),
              sandbox_.path("home/Documents/figures"));

    // Another local user's server takes the application's port: its page reads nothing through
    // the bridge or the client's own schemes, and the client says why.
    if (platform::user::effectiveUid() == 0) {
        QTemporaryDir swapped(QDir::tempPath() + "/nemrix-swapped-XXXXXX");
        ASSERT_TRUE(swapped.isValid());
        QFile::setPermissions(swapped.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther);
        const QString picture = install + "plugin/resources/probe.png";
        QDir().mkpath(QFileInfo(picture).path());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(picture));
        const std::filesystem::path data =
            SwappedDataFolder(swapped.filePath("data").toStdString(), picture);
        StartServer({"--data", data.string()}, DemoServerProcess::nobody());
        ASSERT_TRUE(WaitForServerLine("GET /nemrix/web/probe-bridge-", 60s))
            << server_->errorOutput() << sandbox_.eventLog().join('\n').toStdString();
        const std::string requests = server_->errorOutput();
        EXPECT_TRUE(requests.find("GET /nemrix/web/probe-bridge-none-picture-refused") !=
                    std::string::npos)
            << requests;
        EXPECT_TRUE(sandbox_.eventLog().join('\n').contains(
            QStringLiteral("Loopback server not trusted: a server of another user (uid 65534) "
                           "listens on 127.0.0.1:%1")
                .arg(server_->port())))
            << sandbox_.eventLog().join('\n').toStdString();
    }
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
