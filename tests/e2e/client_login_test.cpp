// Log-in and log-out end to end: the real client against the real demo server on a private X
// display, the user's keys typed into the log-in view through the display's test extension.

#include "ClientLoginFixture.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>

namespace {

using namespace std::chrono_literals;
using clientlogintest::ClientLogin;

constexpr const char* BoxNoPassword = "로그인 비밀번호를 입력하세요.";

TEST_F(ClientLogin, TypedLogInReachesTheMainPageAndLogOutReturnsToTheLogInView) {
    StartServer();
    ClientProcess& client = StartClient();
    SavePicture("login-view");
    TypeLogIn("DEMO", "demo", demoservertest::demoPassword);

    ASSERT_TRUE(sandbox_.waitForLog("Logon : Success", 60s)) << sandbox_.clientErrors();
    EXPECT_TRUE(sandbox_.waitForLog("LoadEnd MAIN Waiting Main : 200", 30s));
    EXPECT_TRUE(sandbox_.waitForLog("CallbackGetText_UserLogon RESULT: SUCCESS", 30s));
    // The password never reaches the log.
    EXPECT_FALSE(sandbox_.eventLog().join('\n').contains(demoservertest::demoPassword));
    QThread::msleep(1500);  // the page's own start after the log-on
    SavePicture("main-view");

    // Log-out as a second start hands it over.
    const qsizetype mark = LogMark();
    EXPECT_EQ(sandbox_.run({"/nemrix_logout"}, 30s), 0);
    ASSERT_TRUE(sandbox_.waitForLog("TMain StopLoginAction: False, False, True", 20s, mark))
        << sandbox_.clientErrors();
    EXPECT_TRUE(
        sandbox_.waitForLog("SetLoginViewInit : CompanyCode : DEMO, RealID : demo", 30s, mark));
    EXPECT_TRUE(WaitForServerLine("GET /nemrix/logout 200")) << server_->errorOutput();
    QThread::msleep(500);
    SavePicture("login-view-after-logout");
    // Enter in the view: company code and id are still there, the password is not.
    ASSERT_TRUE(Activate(client));
    ASSERT_TRUE(XDo({"key", "Return"}));
    EXPECT_TRUE(WaitForBox(BoxNoPassword)) << Boxes().toStdString();
    EXPECT_TRUE(sandbox_.stop(client));
}

// Every refusal and every broken answer ends in a box, back at the log-in view with the id kept;
// the client goes on answering (the next case logs in again from the same window).
TEST_F(ClientLogin, RefusalsAndBrokenAnswersEndInTheirBox) {
    struct Case {
        std::vector<std::string> server;
        const char* password;  // typed into the view; none: handOver is handed to the client
        QString box;
        QStringList handOver = {};
    };
    const Case cases[] = {
        {{"--login-answer", "500"},
         demoservertest::demoPassword,
         "로그인이 실패했습니다. - LOGON - 응답코드: 500"},
        {{"--login-answer", "close"},
         demoservertest::demoPassword,
         "서버와의 통신 문제로 인해 로그인이 실패했습니다."},
        {{"--login-answer", "not-json"},
         demoservertest::demoPassword,
         "로그인 과정에서 에러가 발생했습니다."},
        // A one-time log-in handed to the running client, with texts the server never granted.
        {{},
         nullptr,
         "로그인 세션이 만료되었습니다. 다시 로그인하세요.",
         {"/nemrix_login", "DEMO.demo", "/auth_nonce", "not-granted", "x"}},
        // Last: this box puts the focus on the password edit.
        {{},
         "wrong-password",
         "로그인 비밀번호가 일치하지 않습니다. 1회 실패\r\n5회 이상 실패시 계정이 잠깁니다."},
    };
    StartServer();
    ClientProcess& client = StartClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        StartServer(c.server);
        const qsizetype mark = LogMark();
        if (c.password) {
            TypeLogIn("DEMO", "demo", c.password);
        } else {
            EXPECT_EQ(sandbox_.run(c.handOver, 30s), 0);
        }
        EXPECT_TRUE(WaitForBox(c.box)) << Boxes().toStdString() << sandbox_.clientErrors();
        EXPECT_TRUE(sandbox_.waitForLog("TMain StopLoginAction: False, False, False", 30s, mark));
        EXPECT_EQ(server_->loginPosts(), 1) << server_->errorOutput();
        ASSERT_TRUE(client.running());
    }
    EXPECT_FALSE(Boxes().contains(BoxNoPassword));
    EXPECT_FALSE(sandbox_.eventLog().join('\n').contains("not-granted"));
    EXPECT_TRUE(sandbox_.stop(client));
}

// Cancel while the server is slow: the attempt is dropped, a late answer posts nothing.
TEST_F(ClientLogin, CancelAgainstASlowServerPostsNothingMore) {
    struct Case {
        std::vector<std::string> server;
        const char* waitingAt;  // the log line after which the client waits for the server
        int posts;
        std::chrono::milliseconds settle;  // until the slow answer has come, or not
    };
    const Case cases[] = {
        {{"--version-delay", "2000"}, "DoRealLogin : CheckUpdate", 0, 2500ms},
        {{"--login-answer", "silent"}, "DoRealLogin Request", 1, 500ms},
    };
    StartServer();
    ClientProcess& client = StartClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitingAt);
        StartServer(c.server);
        const qsizetype mark = LogMark();
        TypeLogIn("DEMO", "demo", demoservertest::demoPassword);
        ASSERT_TRUE(sandbox_.waitForLog(c.waitingAt, 20s, mark)) << sandbox_.clientErrors();
        // The logging-in view has the focus on its cancel button.
        ASSERT_TRUE(XDo({"key", "space"}));
        ASSERT_TRUE(sandbox_.waitForLog("TMain StopLoginAction: False, False, False", 30s, mark))
            << sandbox_.clientErrors();
        QThread::msleep(c.settle.count());
        EXPECT_EQ(server_->loginPosts(), c.posts) << server_->errorOutput();
        EXPECT_FALSE(sandbox_.waitForLog("Logon : Success", 0s, mark));
        EXPECT_EQ(Boxes(), QString());
    }
    EXPECT_TRUE(sandbox_.stop(client));
}

// The desktop's notification area as a program of its own on the test's display, which docks
// the icons that ask and writes one line for each.
class TrayHost {
public:
    TrayHost(const std::string& display, const QString& output)
        : output_(output), process_(platform::process::startChild(Options(display, output))) {}
    ~TrayHost() { End(); }
    void End() {
        if (process_) {
            process_->terminate();
            process_->wait(5s);
        }
    }
    // Waits for the docking of an icon of the program pid; the icon's window (0 when none).
    unsigned long WaitForIconOf(pid_t pid, std::chrono::seconds limit = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            for (const QString& line : Lines()) {
                const QStringList words = line.split(' ');
                if (words.size() == 3 && words[0] == "dock" && words[2].toInt() == pid) {
                    return words[1].toULong();
                }
            }
            QThread::msleep(100);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }
    // What the host wrote, for failure messages.
    std::string Written() const { return Lines().join('\n').toStdString(); }
    // Clicks the strip where the icon sits (the top right corner of the screen) until opened()
    // holds, as a user clicks again when the icon was still settling in; false when it never does.
    template <typename Opened>
    static bool ClickIconUntil(const std::string& display, Opened opened) {
        testsupport::XTestPointer pointer(display);
        for (int click = 0; click < 5; ++click) {
            pointer.moveTo(1280 - 16, 16);
            pointer.press();
            pointer.release();
            if (opened()) {
                return true;
            }
        }
        return false;
    }

private:
    QStringList Lines() const {
        QFile file(output_);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    static platform::process::StartOptions Options(const std::string& display,
                                                   const QString& output) {
        platform::process::StartOptions options =
            e2e::OnDisplay(display, QStringLiteral(NEMRIX_TRAY_HOST), {});
        options.stdoutFile = output.toStdString();
        return options;
    }

    QString output_;
    std::optional<platform::process::Child> process_;
};

// As the client's autostart entry starts it at a session's log-in, for a certificate user: hidden,
// before the desktop's panel. A second start opens the window, at the certificate log-in view; its
// close button only minimises it while there is no tray; the tray that comes later gets the icon, a
// click on it opens the window, and the close button then hides the window to the tray; a tray
// that goes and comes back gets the icon again. The certificate view's id and log-in button then
// start the certificate request to the portal.
TEST_F(ClientLogin, AHiddenStartBeforeTheTrayGetsTheIconAndLogsInAtTheCertificateView) {
    // What a certificate customer's machine has: the certificate library in the program folder
    // and the portal's host, here the demo server, which has no portal page.
    sandbox_.useInstalledCopy();
    ASSERT_TRUE(QFile::copy(QStringLiteral(EPKI_STAND_IN), sandbox_.path("install/libepkiapi.so")));
    for (const char* value : {"HideForm", "LoginType"}) {
        ASSERT_TRUE(sandbox_.reg({"add", "HKCU\\Software\\Zephlor\\User", "/v", value, "/t",
                                  "REG_DWORD", "/d", "1", "/f"}));
    }
    // No status-notifier host either: the X11 tray of the display is the only one.
    sandbox_.environment().insert("DBUS_SESSION_BUS_ADDRESS",
                                  "unix:path=" + sandbox_.path("no-session-bus"));
    StartServer();
    ASSERT_TRUE(
        sandbox_.reg({"add", "HKLM\\Software\\Zephlor", "/v", "EpkiPortalHost", "/t", "REG_SZ",
                      "/d", QStringLiteral("127.0.0.1:%1").arg(server_->port()), "/f"}));
    const qsizetype mark = LogMark();
    ClientProcess& client = sandbox_.start();
    ASSERT_TRUE(sandbox_.waitForLog("DoInitLogin", 60s, mark)) << sandbox_.clientErrors();
    EXPECT_FALSE(WaitForVisibleWindow(client, 3s)) << "the window showed although kept hidden";

    // Starting the program again, as from its menu entry, hands over to the running client.
    const qsizetype opened = LogMark();
    EXPECT_EQ(sandbox_.run({}, 30s), 0) << sandbox_.clientErrors();
    ASSERT_TRUE(WaitForVisibleWindow(client, 30s)) << sandbox_.clientErrors();
    SavePicture("hidden-start-opened");
    // Kept hidden at the log-in page, the window counts as the one the application shows.
    const QStringList opens = sandbox_.eventLog().mid(opened).filter("OnFormOpen : ");
    ASSERT_EQ(opens.size(), 1) << sandbox_.clientErrors();
    EXPECT_TRUE(opens.first().endsWith("OnFormOpen : True, False, False, False, True"))
        << opens.first().toStdString();

    const unsigned long window = VisibleWindowsOf(client).constFirst().toULong();
    const auto showing = [&](testsupport::WindowShowing expected, int limitMs = 10000) {
        for (int i = 0; i < limitMs / 50; ++i) {
            if (testsupport::ReadWindowShowing(display_->display(), window) == expected) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    };
    ASSERT_TRUE(testsupport::CloseWindow(display_->display(), window));
    EXPECT_TRUE(showing(testsupport::WindowShowing::Minimised)) << "no tray: minimised";

    TrayHost tray(display_->display(), sandbox_.path("tray-host.txt"));
    EXPECT_NE(tray.WaitForIconOf(client.pid()), 0u) << sandbox_.clientErrors();
    const auto openedByIcon = [&] { return showing(testsupport::WindowShowing::Shown, 2000); };
    EXPECT_TRUE(TrayHost::ClickIconUntil(display_->display(), openedByIcon))
        << "the icon's click opens the window\n"
        << tray.Written();
    SavePicture("tray-came-later");
    ASSERT_TRUE(testsupport::CloseWindow(display_->display(), window));
    EXPECT_TRUE(showing(testsupport::WindowShowing::Hidden)) << "not hidden to the tray";

    tray.End();
    TrayHost back(display_->display(), sandbox_.path("tray-host-back.txt"));
    EXPECT_NE(back.WaitForIconOf(client.pid()), 0u) << sandbox_.clientErrors();
    EXPECT_TRUE(TrayHost::ClickIconUntil(display_->display(), openedByIcon))
        << "the icon's click opens the window\n"
        << back.Written();

    ASSERT_TRUE(Activate(client));
    SavePicture("certificate-login-view");

    // The id edit of the certificate view has the keyboard; Enter logs in as its button does.
    const qsizetype login = LogMark();
    ASSERT_TRUE(XDo({"type", "--delay", "30", demoservertest::demoUserId}));
    ASSERT_TRUE(XDo({"key", "Return"}));
    ASSERT_TRUE(sandbox_.waitForLog("DoLoginEPKI : -1", 30s, login)) << sandbox_.clientErrors();
    // The typed id went to the library (the record logs its plain fields only).
    EXPECT_TRUE(sandbox_.waitForLog(" - demo - ", 0s, login));
    EXPECT_TRUE(WaitForServerLine("GET /cz/ci/urm/NotiQuickMenuLogin.do 404"))
        << server_->errorOutput();
    // No portal answer: its box, and back at the certificate view; no form was posted.
    EXPECT_TRUE(WaitForBox("업무관리 인증서 호출이 정상적으로 처리되지 않았습니다."))
        << Boxes().toStdString() << sandbox_.clientErrors();
    EXPECT_TRUE(sandbox_.waitForLog("TMain StopLoginAction: False, False, False", 30s, login));
    EXPECT_EQ(server_->loginPosts(), 0);
    EXPECT_TRUE(sandbox_.stop(client));
}

// A second start brings the running client's window up as the tray does: a window the user
// maximised stays maximised.
TEST_F(ClientLogin, ASecondStartBringsAMaximisedWindowUpAsItWas) {
    StartServer();
    ClientProcess& client = StartClient();
    const QStringList windows = VisibleWindowsOf(client);
    ASSERT_EQ(windows.size(), 1);
    const unsigned long window = windows.first().toULong();
    ASSERT_TRUE(testsupport::MaximizeWindow(display_->display(), window));
    const auto maximised = [&](bool on) {
        for (int i = 0; i < 100; ++i) {
            if (testsupport::IsMaximized(display_->display(), window) == on) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    };
    ASSERT_TRUE(maximised(true));

    const qsizetype mark = LogMark();
    EXPECT_EQ(sandbox_.run({}, 30s), 0) << sandbox_.clientErrors();
    ASSERT_TRUE(sandbox_.waitForLog("WM_COPYDATA > ", 30s, mark)) << sandbox_.clientErrors();
    EXPECT_FALSE(maximised(false)) << "the second start restored the maximised window";
    EXPECT_TRUE(sandbox_.waitForLog("OnFormOpen : True, False", 0s, mark));
    SavePicture("second-start-maximised");
    EXPECT_TRUE(sandbox_.stop(client));
}

TEST_F(ClientLogin, TickedAutoLogInLogsInByItselfOnTheNextStart) {
    StartServer();
    ClientProcess& first = StartClient();
    TypeLogIn("DEMO", "demo", demoservertest::demoPassword, true);
    ASSERT_TRUE(sandbox_.waitForLog("Logon : Success", 60s)) << sandbox_.clientErrors();
    ASSERT_TRUE(sandbox_.stop(first));

    const qsizetype mark = LogMark();
    const int posts = server_->loginPosts();
    ClientProcess& second = sandbox_.start();
    EXPECT_TRUE(sandbox_.waitForLog("Auto Login : True", 60s, mark)) << sandbox_.clientErrors();
    EXPECT_TRUE(sandbox_.waitForLog("Logon : Success", 60s, mark)) << sandbox_.clientErrors();
    EXPECT_EQ(server_->loginPosts(), posts + 1);
    EXPECT_FALSE(sandbox_.eventLog().join('\n').contains(demoservertest::demoPassword));
    EXPECT_TRUE(sandbox_.stop(second));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
