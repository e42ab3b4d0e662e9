// The application lock end to end: the real client logged on to the real demo server on a
// private X display with openbox, the user's keys typed through xdotool into the page and the
// lock page. Boxes go to a file (NEMRIX_MESSAGE_BOX_LOG) instead of the screen.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "DisplayTools.h"
#include "Process.h"
#include "XvfbSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace std::chrono_literals;
using demoservertest::DemoServerProcess;

class ClientLock : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = testsupport::XvfbSession::Start({}, &error);
        ASSERT_TRUE(display_) << error;
        server_ = std::make_unique<DemoServerProcess>();
        sandbox_.environment().insert("DISPLAY", QString::fromStdString(display_->display()));
        sandbox_.environment().insert("QT_QPA_PLATFORM", "xcb");
        sandbox_.environment().insert("NEMRIX_MESSAGE_BOX_LOG", sandbox_.path("boxes.txt"));
        sandbox_.environment().insert("NEMRIX_SERVER_HOST",
                                      QStringLiteral("127.0.0.1:%1").arg(server_->port()));
    }

    // The client logged on as the demo user, typed into its log-in view.
    ClientProcess& StartLoggedOn() {
        ClientProcess& client = sandbox_.start();
        EXPECT_TRUE(sandbox_.waitForLog("LoadEnd MAIN lsLogin : 200", 60s))
            << sandbox_.clientErrors();
        sandbox_.run({"/nemrix_show"}, 30s);
        EXPECT_TRUE(Activate(client)) << sandbox_.clientErrors();
        for (const auto& [key, text] : {std::pair{"shift+Tab", demoservertest::demoCompanyCode},
                                        {"Tab", demoservertest::demoUserId},
                                        {"Tab", demoservertest::demoPassword}}) {
            EXPECT_TRUE(XDo({"key", "--delay", "50", key, "ctrl+a", "BackSpace"}));
            EXPECT_TRUE(XDo({"type", "--delay", "30", text}));
        }
        EXPECT_TRUE(XDo({"key", "Return"}));
        EXPECT_TRUE(sandbox_.waitForLog("Logon : Success", 60s)) << sandbox_.clientErrors();
        QThread::msleep(1500);  // the page's own start after the log-on
        return client;
    }

    // True once the window manager has one of the program's windows active and the X server
    // gives it the keyboard.
    bool Activate(const ClientProcess& client) {
        return Activate({"--pid", QString::number(client.pid())});
    }
    bool Activate(const QStringList& search) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const QString& window : VisibleWindows(search)) {
                XDo({"windowactivate", window});
                if (HoldsKeyboard(window.toULong(), 2s)) {
                    return true;
                }
            }
            QThread::msleep(100);
        }
        return false;
    }

    QStringList VisibleWindows(const QStringList& search) {
        std::string found;
        XDo(QStringList{"search", "--onlyvisible"} + search, &found);
        return QString::fromStdString(found).split('\n', Qt::SkipEmptyParts);
    }

    bool HoldsKeyboard(unsigned long window, std::chrono::seconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            const auto state = testsupport::ReadWindowState(display_->display());
            if (state.active == window && state.focus == window) {
                return true;
            }
            QThread::msleep(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // A program of the system on the test's display.
    platform::process::StartOptions OnDisplay(const QString& program,
                                              const QStringList& arguments) const {
        return e2e::OnDisplay(display_->display(), program, arguments);
    }

    bool XDo(const QStringList& arguments, std::string* output = nullptr) {
        return e2e::XDo(display_->display(), arguments, output);
    }

    // Replaces the text of the focused edit and presses Enter.
    void TypeAndEnter(const QString& text) {
        ASSERT_TRUE(XDo({"key", "--delay", "50", "ctrl+a", "BackSpace"}));
        ASSERT_TRUE(XDo({"type", "--delay", "30", text}));
        ASSERT_TRUE(XDo({"key", "Return"}));
    }

    bool WaitForBox(const QString& text, std::chrono::seconds limit = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        QString boxes;
        do {
            QFile file(sandbox_.path("boxes.txt"));
            boxes = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            if (boxes.contains(text)) {
                return true;
            }
            QThread::msleep(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    bool WaitForServerLine(const std::string& line, std::chrono::seconds limit = 20s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (server_->errorOutput().find(line) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(50);
        }
        return server_->errorOutput().find(line) != std::string::npos;
    }

    void SavePicture(const QString& name) const {
        e2e::SaveDisplayPicture(display_->display(), QStringLiteral("client_lock"), name);
    }

    template <typename Done>
    static bool WaitUntil(Done done, std::chrono::seconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            QThread::msleep(100);
        }
        return true;
    }

    qsizetype LogMark() const { return sandbox_.eventLog().size(); }

    std::unique_ptr<testsupport::XvfbSession> display_;
    std::unique_ptr<DemoServerProcess> server_;
    ClientSandbox sandbox_;
};

TEST_F(ClientLock, ThePagesLockOpensWithThePasswordThePageConfirms) {
    ClientProcess& client = StartLoggedOn();
    ASSERT_TRUE(Activate(client));

    // In the page: from the PIN field (it has the focus) past two buttons to "Lock".
    qsizetype mark = LogMark();
    ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(sandbox_.waitForLog("SetAppLock: 5, False, True, False, False", 20s, mark))
        << sandbox_.clientErrors();
    ASSERT_TRUE(Activate(client));
    QThread::msleep(500);
    SavePicture("lock-page");

    // A wrong password, checked by the page with its server, keeps the lock.
    mark = LogMark();
    TypeAndEnter("wrong-password");
    EXPECT_TRUE(WaitForServerLine("confirm-password DEMO.demo wrong")) << server_->errorOutput();
    EXPECT_TRUE(WaitForBox("로그인 비밀번호가 일치하지 않습니다."));
    ASSERT_TRUE(Activate(client));
    TypeAndEnter(demoservertest::demoPassword);
    EXPECT_TRUE(WaitForServerLine("confirm-password DEMO.demo right")) << server_->errorOutput();
    ASSERT_TRUE(sandbox_.waitForLog("SetAppLock: 5, True, False, False, False", 20s, mark))
        << sandbox_.clientErrors();
    // The password never reaches the log.
    EXPECT_FALSE(sandbox_.eventLog().join('\n').contains(demoservertest::demoPassword));
    EXPECT_TRUE(sandbox_.stop(client));
}

TEST_F(ClientLock, ThePagesTemporaryLockOpensOnlyWithThePinTypedIntoTheLockPage) {
    ClientProcess& client = StartLoggedOn();
    ASSERT_TRUE(Activate(client));

    // In the page: the PIN (its field has the focus), "Set the PIN", "Temporary lock".
    const qsizetype mark = LogMark();
    ASSERT_TRUE(XDo({"type", "--delay", "30", "2580"}));
    ASSERT_TRUE(XDo({"key", "--delay", "100", "Tab", "space", "Tab", "space"}));
    ASSERT_TRUE(sandbox_.waitForLog("SetAppLockSimple: False, True", 20s, mark))
        << sandbox_.clientErrors();
    QThread::msleep(800);
    SavePicture("temporary-lock-page");

    // The PIN with a trailing blank is not the PIN.
    ASSERT_TRUE(Activate(client));
    TypeAndEnter("2580 ");
    EXPECT_TRUE(WaitForBox("임시잠금 비밀번호가 일치하지 않습니다."));
    ASSERT_TRUE(Activate(client));
    TypeAndEnter("2580");
    ASSERT_TRUE(sandbox_.waitForLog("SetAppLockSimple: True, False", 20s, mark))
        << sandbox_.clientErrors();
    EXPECT_TRUE(sandbox_.waitForLog("SetAppLock: 5, True, False, True, False", 20s, mark));
    EXPECT_TRUE(sandbox_.stop(client));
}

// The demo server's data with a main page that opens a talk window a second after it has
// loaded, when the log-on is through.
std::filesystem::path TalkOnStartData(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::copy(DemoServerProcess::defaultDataFolder(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(folder / "web" / "main.html");
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    page.replace(page.find("</body>"), 7,
                 "<script>setTimeout(function () { window.open("
                 "'/nemrix/web/popup.html?kind=chat', 'chat:demo-1@0:0:0@384:562:250:300'); "
                 "}, 1000);</script></body>");
    std::ofstream(folder / "web" / "main.html", std::ios::trunc) << page;
    return folder;
}

// Alt+2 and Alt+1 reach the client while another program has the keyboard; the lock hides the
// open talk window until it is released.
TEST_F(ClientLock, TheHotKeysReachTheClientFromAnotherProgramsWindow) {
    const auto data = TalkOnStartData(sandbox_.path("talk-data").toStdString());
    const int port = server_->port();
    server_->stop();
    server_ = std::make_unique<DemoServerProcess>(
        std::vector<std::string>{"--port", std::to_string(port), "--data", data.string()});
    ClientProcess& client = StartLoggedOn();
    const auto clientWindows = [&] {
        return VisibleWindows({"--pid", QString::number(client.pid())});
    };
    ASSERT_TRUE(WaitUntil([&] { return clientWindows().size() == 2; })) << sandbox_.clientErrors();
    std::string error;
    const auto other = platform::process::startChild(
        OnDisplay("xmessage", {"-geometry", "+0+0", "another program"}), &error);
    ASSERT_TRUE(other) << error;
    // An Athena program names no process id on its window: found by its class.
    ASSERT_TRUE(Activate({"--class", "Xmessage"}));

    // Alt+2 locks while the other program keeps the keyboard; the talk window goes.
    const qsizetype mark = LogMark();
    ASSERT_TRUE(XDo({"key", "alt+2"}));
    ASSERT_TRUE(sandbox_.waitForLog("SetAppLock: 5, False, True, False, False", 20s, mark))
        << sandbox_.clientErrors();
    ASSERT_TRUE(WaitUntil([&] { return clientWindows().size() == 1; }));
    SavePicture("locked-web-view-window");

    // Alt+1 brings the client forward with the keyboard on its lock page's password edit.
    ASSERT_TRUE(XDo({"key", "alt+1"}));
    const QStringList windows = clientWindows();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_TRUE(HoldsKeyboard(windows.first().toULong(), 10s)) << sandbox_.clientErrors();
    TypeAndEnter(demoservertest::demoPassword);
    EXPECT_TRUE(sandbox_.waitForLog("SetAppLock: 5, True, False, False, False", 20s, mark))
        << sandbox_.clientErrors();
    EXPECT_TRUE(WaitUntil([&] { return clientWindows().size() == 2; }));
    EXPECT_TRUE(sandbox_.stop(client));
}

TEST_F(ClientLock, TheStoredZoomAppliesToTheMainPage) {
    ASSERT_TRUE(sandbox_.reg({"ADD", "HKCU\\Software\\Zephlor\\User", "/v", "ZoomLevel", "/t",
                              "REG_DWORD", "/d", "125", "/f"}));
    ClientProcess& client = StartLoggedOn();
    EXPECT_TRUE(sandbox_.waitForLog(", 125, 125, 1", 20s)) << sandbox_.clientErrors();
    SavePicture("main-window-zoomed");
    EXPECT_TRUE(sandbox_.stop(client));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
