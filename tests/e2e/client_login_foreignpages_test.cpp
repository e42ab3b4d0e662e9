// Pages that are not the web application's own, shown in the real client's main browser logged on
// to the real demo server.

#include "ClientLoginFixture.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using clientlogintest::ClientLogin;
using demoservertest::DemoServerProcess;

// The demo server's data with a main page that lets in what the web application never should: a
// sandboxed frame of its own address, a frame of another origin that cuts its popups' tie to it,
// and a foreign page that the main browser is sent to. Each tries the bridge, the client's
// windows and the silent log-out; the foreign page asks for "hostile-done" when it has.
std::filesystem::path HostileDataFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::copy(DemoServerProcess::defaultDataFolder(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / "web" / name, std::ios::trunc) << text;
    };
    const std::string addresses =
        "var app = 'http://127.0.0.1:' + location.port + '/nemrix/';"
        "var foreign = 'http://localhost:' + location.port + '/nemrix/web/';";
    write("main.html",
          "<html><body>main<script>" + addresses +
              "function frame(src, sandbox) { var f = document.createElement('iframe');"
              " if (sandbox) { f.sandbox = sandbox; } f.src = src;"
              " document.body.appendChild(f); }"
              "frame(app + 'web/sandboxed.html', 'allow-scripts allow-popups');"
              "frame(foreign + 'cross.html', '');"
              "var reports = 0;"
              "addEventListener('message', function () {"
              " if (++reports === 2) { location.href = foreign + 'foreign.html'; } });"
              "</script></body></html>");
    write("sandboxed.html",
          "<html><body><script>" + addresses +
              "if (typeof pcFuncLogout === 'function') { pcFuncLogout(); }"
              "window.open(app + 'web/popup.html', 'changepwd@0:0:0@400:600:0:0');"
              "new Image().src = app + 'login';"
              "parent.postMessage('done', '*');"
              "</script></body></html>");
    write("cross.html", "<html><body><script>" + addresses +
                            "var w = window.open(app + 'web/popup.html', "
                            "'chat:1@0:0:0@400:600:0:0'); if (w) { w.opener = null; }"
                            "window.open(app + 'web/popup.html', 'chat:2@0:0:0@400:600:0:0', "
                            "'noopener');"
                            "new Image().src = app + 'login';"
                            "parent.postMessage('done', '*');"
                            "</script></body></html>");
    write("foreign.html", "<html><body><script>" + addresses +
                              "window.open(app + 'web/popup.html', 'changepwd@0:0:0@400:600:0:0');"
                              "new Image().src = app + 'login';"
                              "</script><script>pcFuncMissing();</script>"
                              "<script>new Image().src = foreign + 'hostile-done';</script>"
                              "</body></html>");
    return folder;
}

// Pages that are not the web application's own, shown in the logged-on main browser, reach no
// bridge function, open none of the client's windows and do not log the user out.
TEST_F(ClientLogin, PagesOutsideTheApplicationReachNoFunctionWindowOrLogOut) {
    const std::filesystem::path data =
        HostileDataFolder(sandbox_.path("hostile-data").toStdString());
    StartServer({"--data", data.string()});
    ClientProcess& client = StartClient();
    TypeLogIn("DEMO", "demo", demoservertest::demoPassword);
    // The hostile main page sends the browser on before the log-on completes.
    ASSERT_TRUE(sandbox_.waitForLog("Login Auth : OK", 60s)) << sandbox_.clientErrors();
    const int windows = VisibleWindowsOf(client).size();
    ASSERT_TRUE(WaitForServerLine("GET /nemrix/web/hostile-done", 60s)) << server_->errorOutput();
    QThread::msleep(2000);  // popups would have loaded and shown by now
    SavePicture("hostile-pages");
    const QString log = sandbox_.eventLog().join('\n');
    EXPECT_FALSE(log.contains("ProcessMessageReceived: pcFuncLogout")) << log.toStdString();
    EXPECT_FALSE(log.contains("BeforeResourceLoad FAIL")) << log.toStdString();
    EXPECT_FALSE(Boxes().contains("로그아웃되었습니다.")) << Boxes().toStdString();
    EXPECT_EQ(VisibleWindowsOf(client).size(), windows);
    EXPECT_TRUE(sandbox_.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
