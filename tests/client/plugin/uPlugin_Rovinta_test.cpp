// The remote-support plug-in driven by a real page of the client's main browser, on a real X
// display: the stand-in plug-in (a library and two programs of our own, installed into the
// client's plug-in folders) is started, reports its events to the main window, and is stopped.

#include "uPlugin_Rovinta.h"

#include "../browser/BrowserTestSupport.h"
#include "../browser/TestWebServer.h"
#include "../common/settings_fixture.h"
#include "DesktopWindows.h"
#include "Process.h"
#include "WebPage.h"
#include "WindowCommands.h"
#include "XvfbTestMain.h"
#include "uChromiumInfo.h"
#include "uMain.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QFile>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr char PageHtml[] = R"(<html><body><script>
window.calls = [];
function record(kind) {
    return function (id, tag, value) { window.calls.push(kind + ':' + id + ':' + tag + ':' + value); };
}
window.onRovintaStartServer = record('startServer');
window.onRovintaStopServer = record('stopServer');
window.onRovintaStartViewer = record('startViewer');
window.onRovintaStopViewer = record('stopViewer');
window.onRovintaServerEvent = record('server');
window.onRovintaViewerEvent = record('viewer');
</script>main</body></html>)";

// Copies a built stand-in into the plug-in folder, runnable by its owner only.
void Install(const QString& from, const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString to = QDir(folder).filePath(name);
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                  QFile::ExeOther);
}

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool ViewerWindowShown() {
    const auto windows = platform::display::makeX11DesktopWindows()->List();
    for (const auto& window : windows.value_or(std::vector<platform::display::TopLevelWindow>{})) {
        if (window.className == "RovintaViewer") {
            return true;
        }
    }
    return false;
}

class RovintaPlugin : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        Rovinta = TRovintaState{};
        Install(QStringLiteral(STAND_IN_LIBRARY), RovintaServerFolder(), "libRovinta.so");
        Install(QStringLiteral(STAND_IN_SERVER), RovintaServerFolder(), "RovintaServer");
        Install(QStringLiteral(STAND_IN_LIBRARY), RovintaViewerFolder(), "libRovinta.so");
        Install(QStringLiteral(STAND_IN_VIEWER), RovintaViewerFolder(), "RovintaViewer");
        // The machine's common data folder, with the product's folder in it.
        qputenv("NEMRIX_COMMON_APPDATA", path(QStringLiteral("common")).toUtf8());
        AppInfo.CommonAppDataPath = path(QStringLiteral("common/Zephlor/"));
        PluginRovintaInfo = {QStringLiteral("10.1.2.3"), 7001, 7002};

        server.page("/main.html", PageHtml);
        ChromiumInfo = new TChromiumInfo();
        Main = new TMain();
        Main->SetBrowserProfile(QWebEngineProfile::defaultProfile());
        FrmNemrix = new TFrmNemrix();
        FrmNemrix->SetController(&formHost);
        FrmNemrix->show();
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.Homepage = server.url("/").toString();
        MyInfo.LoginState = lsLoggedOn;
        ASSERT_TRUE(LoadAndWait(*Main->MainPage(), server.url("/main.html")).value_or(false));
    }
    void TearDown() override {
        for (const char* program : {"PluginServer/RovintaServer", "PluginViewer/RovintaViewer"}) {
            const QString path = QDir(RovintaServerFolder() + "/..").filePath(program);
            for (const pid_t pid :
                 platform::process::findByExecutable(QDir::cleanPath(path).toStdString())) {
                platform::process::stop(pid, std::chrono::seconds(2));
            }
        }
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
        delete ChromiumInfo;
        ChromiumInfo = nullptr;
    }

    void Call(const QString& script) {
        ASSERT_EQ(RunScript(*Main->MainPage(), script + QStringLiteral("; true")), QVariant(true));
    }
    bool Ask(const QString& function) {
        return RunScript(*Main->MainPage(), function + QStringLiteral("()")).toBool();
    }
    QStringList PageCalls() {
        return RunScript(*Main->MainPage(), QStringLiteral("window.calls.join(',')"))
            .toString()
            .split(u',', Qt::SkipEmptyParts);
    }
    bool WaitForPageCall(const QString& call, int ms = 15000) {
        return WaitFor([&] { return PageCalls().contains(call); }, ms);
    }
    QString ServerFile(const char* name) {
        return ReadFile(QDir(RovintaServerFolder()).filePath(QLatin1String(name)));
    }

    TestWebServer server;
    TMainFormHost formHost;
};

TEST_F(RovintaPlugin, TheServerPartStartsReportsToThePageAndIsStoppedByItsStopCommand) {
    // Nothing started and nothing running: the page hears that no stop was carried out.
    Call("pcFuncRovintaStopServer()");
    ASSERT_TRUE(WaitForPageCall("stopServer:::false")) << PageCalls().join(' ').toStdString();
    EXPECT_TRUE(ServerFile("stop.txt").isEmpty());

    Call("pcFuncRovintaStartServer('sid', 'two', 'three', 'tag')");
    ASSERT_TRUE(WaitForPageCall("startServer:sid:tag:true")) << PageCalls().join(' ').toStdString();
    // The plug-in's events reach the page through the main window.
    ASSERT_TRUE(WaitForPageCall("server:sid:tag:2024"));
    ASSERT_TRUE(WaitForPageCall("server:sid:tag:2025"));
    EXPECT_TRUE(Rovinta.RemoteControl);
    EXPECT_TRUE(Ask("pcFuncGetInUseRovintaServer"));
    // What the library handed the program: the main window's class, the texts, the servers and
    // the options (option 1 true, 2 and 3 false).
    EXPECT_EQ(ServerFile("started.txt"),
              "TFrmNemrix.UnicodeClass\nsid\ntwo\nthree\n10.1.2.3\n7001\n7002\n-1\n0\n0\n");

    Call("pcFuncRovintaStopServer()");
    ASSERT_TRUE(WaitForPageCall("stopServer:sid:tag:true"));
    EXPECT_TRUE(PageCalls().contains("server:sid:tag:2026"));
    EXPECT_TRUE(WaitFor([&] { return ServerFile("stop.txt") == "/stop\n"; }));
    EXPECT_TRUE(WaitFor([&] { return !Ask("pcFuncGetInUseRovintaServer"); }));
}

TEST_F(RovintaPlugin, AForgedEndOfRemoteControlDoesNotKeepTheStopFromTheServer) {
    Call("pcFuncRovintaStartServer('sid', 'two', 'three', 'tag')");
    ASSERT_TRUE(WaitForPageCall("server:sid:tag:2025"));
    // Any program of the display can post the plug-in's events to the main window.
    ASSERT_TRUE(platform::display::postCommand(FrmNemrix->winId(), 2026));
    ASSERT_TRUE(WaitForPageCall("server:sid:tag:2026"));

    Call("pcFuncRovintaStopServer()");
    ASSERT_TRUE(WaitForPageCall("stopServer:sid:tag:true"));
    EXPECT_TRUE(WaitFor([&] { return ServerFile("stop.txt") == "/stop\n"; }));
}

TEST_F(RovintaPlugin, AServerRunningAsAServiceOfAnotherUserIsInUseWatchedAndStopped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the service as another user";
    }
    constexpr uid_t Nobody = 65534;
    ASSERT_TRUE(QFile::setPermissions(path("."), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther));
    Call("pcFuncRovintaStartServer('sid', 'two', 'three', 'tag')");
    ASSERT_TRUE(WaitForPageCall("server:sid:tag:2025"));
    // The plug-in hands the session to its service, which the system runs as a user of its own
    // with the service entry's command; the part of this user ends.
    const std::string program = QDir(RovintaServerFolder()).filePath("RovintaServer").toStdString();
    platform::process::StartOptions entry{program, {"-service"}};
    entry.runAs = platform::process::RunAsUser{Nobody, Nobody, {}};
    std::string error;
    auto service = platform::process::startChild(entry, &error);
    ASSERT_TRUE(service) << error;
    ASSERT_TRUE(
        WaitFor([&] { return !platform::process::findByExecutable(program, Nobody).empty(); }));
    for (const pid_t pid : platform::process::findByExecutable(program)) {
        platform::process::stop(pid, std::chrono::seconds(2));
    }
    EXPECT_TRUE(Ask("pcFuncGetInUseRovintaServer"));
    RovintaCheck();
    EXPECT_TRUE(Rovinta.ServerRunning) << "the watchdog ended a working session";

    Call("pcFuncRovintaStopServer()");
    ASSERT_TRUE(WaitForPageCall("stopServer:sid:tag:true"));
    EXPECT_TRUE(WaitFor([&] { return ServerFile("stop.txt") == "/stop\n"; }));
}

TEST_F(RovintaPlugin, AServerStartClosesARunningViewerThroughItsWindow) {
    Call("pcFuncRovintaStartViewer('vid', 'two', 'three', 'vtag')");
    ASSERT_TRUE(WaitForPageCall("startViewer:vid:vtag:true"));
    ASSERT_TRUE(WaitFor(ViewerWindowShown, 15000));
    EXPECT_TRUE(Ask("pcFuncGetInUseRovintaViewer"));

    Call("pcFuncRovintaStartServer('sid', 'two', 'three', 'tag')");
    ASSERT_TRUE(WaitForPageCall("startServer:sid:tag:true"));
    EXPECT_FALSE(ViewerWindowShown());
    EXPECT_EQ(ReadFile(QDir(RovintaViewerFolder()).filePath("commands.txt")), "1031\n");
    // The viewer was not forced: the page hears no end of its remote control.
    EXPECT_FALSE(PageCalls().contains("viewer:vid:vtag:2026"));
}

TEST_F(RovintaPlugin, ALogOutStopsThePartsWithoutTheirStopCommandAndDeletesTheSettings) {
    // The plug-in's own folder of the common data, not the product's.
    const QString settings = path("common/RovintaPlugin");
    QDir().mkpath(settings);
    for (const char* name : {"conf.bin", "vconf.bin"}) {
        QFile file(QDir(settings).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Call("pcFuncRovintaStartServer('sid', 'two', 'three', 'tag')");
    ASSERT_TRUE(WaitForPageCall("server:sid:tag:2025"));

    Main->StopLoginAction(false, false);
    EXPECT_FALSE(Rovinta.ServerRunning);
    EXPECT_FALSE(Rovinta.RemoteControl);
    EXPECT_TRUE(QDir(settings).isEmpty());
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(ServerFile("stop.txt").isEmpty());
}

TEST_F(RovintaPlugin, ALibraryOthersCouldReplaceIsNotLoadedAndForgedEventsDoNothing) {
    QFile::setPermissions(
        QDir(RovintaServerFolder()).filePath("libRovinta.so"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    Call("pcFuncRovintaStartServer('sid', 'two', 'three', 'tag')");
    ASSERT_TRUE(WaitForPageCall("startServer:::false")) << PageCalls().join(' ').toStdString();
    EXPECT_TRUE(ServerFile("started.txt").isEmpty());

    // No part started: an event posted by any program of the display is ignored.
    RovintaOnCommand(2025);
    EXPECT_FALSE(Rovinta.RemoteControl);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv);
}
