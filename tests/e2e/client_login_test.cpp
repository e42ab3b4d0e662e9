// Log-in and log-out end to end: the real client against the real demo server on a private X
// display, the user's keys typed into the log-in view through the display's test extension.
// Boxes go to a file (NEMRIX_MESSAGE_BOX_LOG) instead of the screen.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "LoginFormForTest.h"
#include "Process.h"
#include "Registry.h"
#include "XvfbSession.h"
#include "agent_process.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace std::chrono_literals;
using demoservertest::DemoServerProcess;

constexpr const char* BoxNoPassword = "로그인 비밀번호를 입력하세요.";
constexpr uid_t Nobody = 65534;

// The claims of a token's middle part.
QJsonObject TokenClaims(const std::string& token) {
    const QList<QByteArray> parts = QByteArray::fromStdString(token).split('.');
    return parts.size() == 3 ? QJsonDocument::fromJson(
                                   QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding))
                                   .object()
                             : QJsonObject();
}

// Every process's command line, its arguments joined by blanks.
QStringList CommandLines() {
    QStringList lines;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        QFile file(QString::fromStdString((entry.path() / "cmdline").string()));
        if (file.open(QIODevice::ReadOnly)) {
            lines << QString::fromUtf8(file.readAll().replace('\0', ' '));
        }
    }
    return lines;
}

// Ends a process that is not ours to wait for: SIGTERM, then SIGKILL after limit.
bool EndProcess(pid_t pid, std::chrono::seconds limit) {
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(50);
    }
    const bool ended = ::kill(pid, 0) != 0;
    if (!ended) {
        ::kill(pid, SIGKILL);
    }
    return ended;
}

class ClientLogin : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = testsupport::XvfbSession::Start({}, &error);
        ASSERT_TRUE(display_) << error;
        sandbox_.environment().insert("DISPLAY", QString::fromStdString(display_->display()));
        sandbox_.environment().insert("QT_QPA_PLATFORM", "xcb");
        sandbox_.environment().insert("NEMRIX_MESSAGE_BOX_LOG", sandbox_.path("boxes.txt"));
    }

    // A demo server with options; a later one takes the port of the first, so a running client
    // meets the new one.
    void StartServer(std::vector<std::string> arguments = {}) {
        if (server_) {
            const int port = server_->port();
            server_.reset();
            arguments.insert(arguments.begin(), {"--port", std::to_string(port)});
        }
        server_ = std::make_unique<DemoServerProcess>(arguments);
        sandbox_.environment().insert("NEMRIX_SERVER_HOST",
                                      QStringLiteral("127.0.0.1:%1").arg(server_->port()));
    }

    // Starts the client as a user does and waits for its log-in page and its window, which then
    // gets the keyboard (the focus is on the id edit).
    ClientProcess& StartClient() {
        const qsizetype mark = sandbox_.eventLog().size();
        ClientProcess& client = sandbox_.start();
        EXPECT_TRUE(sandbox_.waitForLog("LoadEnd MAIN lsLogin : 200", 60s, mark))
            << sandbox_.clientErrors();
        EXPECT_TRUE(WaitForVisibleWindow(client, 30s)) << "no window came up\n"
                                                       << sandbox_.clientErrors();
        EXPECT_TRUE(Activate(client)) << sandbox_.clientErrors();
        return client;
    }

    bool WaitForVisibleWindow(const ClientProcess& client, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (VisibleWindowsOf(client).isEmpty() && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(100);
        }
        return !VisibleWindowsOf(client).isEmpty();
    }

    // True once the window manager has the client's window active and the X server gives it the
    // keyboard: asked again while either is missing (the window may still be coming up, or the
    // window manager may have passed the focus on).
    bool Activate(const ClientProcess& client) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const QString& window : VisibleWindowsOf(client)) {
                XDo({"windowactivate", window});
                XDo({"windowfocus", window});
                if (HoldsKeyboard(window.toULong(), 2s)) {
                    return true;
                }
            }
            QThread::msleep(100);
        }
        return false;
    }

    QStringList VisibleWindowsOf(const ClientProcess& client) {
        std::string found;
        XDo({"search", "--onlyvisible", "--pid", QString::number(client.pid())}, &found);
        return QString::fromStdString(found).split('\n', Qt::SkipEmptyParts);
    }

    bool HoldsKeyboard(unsigned long window, std::chrono::seconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            const testsupport::XWindowState state =
                testsupport::ReadWindowState(display_->display());
            if (state.active == window && state.focus == window) {
                return true;
            }
            QThread::msleep(50);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // Runs xdotool on the test's display; true on exit code 0.
    bool XDo(const QStringList& arguments, std::string* output = nullptr) {
        platform::process::StartOptions options(
            QStandardPaths::findExecutable("xdotool").toStdString());
        for (const QString& argument : arguments) {
            options.args.push_back(argument.toStdString());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display_->display()));
        options.environment = EnvironmentEntries(environment);
        const auto done = platform::process::run(options, 20s);
        if (done && output) {
            *output = done->output;
        }
        return done && done->exitCode == 0;
    }

    // From the id edit: every field replaced by the given text, then Enter.
    void TypeLogIn(const QString& company, const QString& id, const QString& password,
                   bool tickAutoLogIn = false) {
        const auto field = [this](const QString& key, const QString& text) {
            ASSERT_TRUE(XDo({"key", "--delay", "50", key, "ctrl+a", "BackSpace"}));
            ASSERT_TRUE(XDo({"type", "--delay", "30", text}));
        };
        field("shift+Tab", company);
        field("Tab", id);
        field("Tab", password);
        if (tickAutoLogIn) {
            // The box follows the password edit; back to the password for Enter.
            ASSERT_TRUE(XDo({"key", "--delay", "50", "Tab", "space", "shift+Tab"}));
        }
        ASSERT_TRUE(XDo({"key", "Return"}));
    }

    QString Boxes() const {
        QFile file(sandbox_.path("boxes.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool WaitForBox(const QString& text, std::chrono::seconds limit = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!Boxes().contains(text) && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(50);
        }
        return Boxes().contains(text);
    }

    bool WaitForServerLine(const std::string& line, std::chrono::seconds limit = 20s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (server_->errorOutput().find(line) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(50);
        }
        return server_->errorOutput().find(line) != std::string::npos;
    }

    // The whole display as a picture in the build folder's screenshots.
    void SavePicture(const QString& name) const {
        const QString folder = QStringLiteral(NEMRIX_SCREENSHOT_DIR "/client_login");
        QDir().mkpath(folder);
        const QImage picture = testsupport::GrabDisplay(display_->display());
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png"));
    }

    qsizetype LogMark() const { return sandbox_.eventLog().size(); }

    std::unique_ptr<testsupport::XvfbSession> display_;
    std::unique_ptr<DemoServerProcess> server_;
    ClientSandbox sandbox_;
};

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

TEST_F(ClientLogin, AWindowKeptHiddenAtStartStaysHiddenUntilASecondStartOpensIt) {
    ASSERT_TRUE(sandbox_.reg({"add", "HKCU\\Software\\Zephlor\\User", "/v", "HideForm", "/t",
                              "REG_DWORD", "/d", "1", "/f"}));
    StartServer();
    const qsizetype mark = LogMark();
    ClientProcess& client = sandbox_.start();
    ASSERT_TRUE(sandbox_.waitForLog("DoInitLogin", 60s, mark)) << sandbox_.clientErrors();
    EXPECT_FALSE(WaitForVisibleWindow(client, 3s)) << "the window showed although kept hidden";

    // Starting the program again, as from its menu entry, hands over to the running client.
    EXPECT_EQ(sandbox_.run({}, 30s), 0) << sandbox_.clientErrors();
    EXPECT_TRUE(WaitForVisibleWindow(client, 30s)) << sandbox_.clientErrors();
    SavePicture("hidden-start-opened");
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

// A logged-on page asks the service agent to start the client for its user: the client starts in
// the user's session and logs on with the one-time texts, which no command line ever shows.
TEST_F(ClientLogin, AppLoginThroughTheAgentEndsLoggedOnWithTheOneTimeTexts) {
    namespace fs = std::filesystem;
    const fs::path root = sandbox_.path(".").toStdString();
    const fs::path agentConf = root / "programdata/nemrixServiceAgent/agent.conf";
    fs::create_directories(agentConf.parent_path());
    agenttest::writeFile(agentConf, "KeyHead=test-key-head-21chars\nKeyTail=zz\n");
    StartServer({"--agent-keys", agentConf.string()});

    // The installed client: its session's settings come with it, as they would on a desktop.
    const fs::path installed = root / "install/nemrix";
    fs::create_directories(installed.parent_path());
    QString script = "#!/bin/sh\necho $$ > '" + sandbox_.path("agent-started.pid") + "'\n";
    for (const char* name :
         {"NEMRIX_SERVER_HOST", "NEMRIX_HKCU_PATH", "NEMRIX_HKLM_PATH", "NEMRIX_COMMON_APPDATA",
          "NEMRIX_MESSAGE_BOX_LOG", "QT_QPA_PLATFORM", "DBUS_SYSTEM_BUS_ADDRESS"}) {
        script += QStringLiteral("export %1='%2'\n").arg(name, sandbox_.environment().value(name));
    }
    script += "export QTWEBENGINE_DISABLE_SANDBOX=1\nexec '" NEMRIX_PROGRAM "' \"$@\" 2>'" +
              sandbox_.path("agent-started.err") + "'\n";
    agenttest::writeFile(installed, script.toStdString());
    fs::permissions(installed, fs::perms(0755));
    ::setenv("NEMRIX_HKLM_PATH", sandbox_.environment().value("NEMRIX_HKLM_PATH").toUtf8(), 1);
    platform::registry::Key::open(
        platform::registry::Root::LocalMachine,
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\nemrix_Zephlor", true)
        ->writeString("", installed.string());
    // The client is never started for root: as root the page's user is nobody.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            ::lchown(entry.path().c_str(), Nobody, Nobody);
        }
        ::chown(root.c_str(), Nobody, Nobody);
    }
    const int agentPort = agenttest::freeLoopbackPort();
    agenttest::AgentProcess agent(root / "programdata", sandbox_.path("hive/HKLM.db").toStdString(),
                                  {"-port", std::to_string(agentPort)});
    ASSERT_TRUE(agent.waitUntilServing(agentPort)) << agent.stderrText();

    // The page: logged on at the server, it gets a request for the agent and posts it there.
    httplib::Client web("127.0.0.1", server_->port());
    const auto logIn =
        web.Post("/nemrix/loginProcess",
                 demoservertest::formBody(demoservertest::loginFields("DEMO", "demo", "demo1234")),
                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(logIn);
    const std::string cookie = logIn->get_header_value("Set-Cookie");
    const auto request = web.Get("/nemrix/api/agent-request?command=applogin",
                                 {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(request && request->status == 200) << (request ? request->body : "no answer");
    const QString nonce =
        TokenClaims(QJsonDocument::fromJson(QByteArray::fromStdString(request->body))
                        .object()
                        .value("Token")
                        .toString()
                        .toStdString())
            .value("Nonce")
            .toString();
    ASSERT_FALSE(nonce.isEmpty());
    const fs::path body = root / "agent-request.json";
    agenttest::writeFile(body, request->body);
    fs::permissions(body, fs::perms(0644));
    const fs::path answers = root / "agent-answers";
    fs::create_directory(answers);
    fs::permissions(answers, fs::perms::all);  // writable for nobody
    const fs::path answer = answers / "work.json";
    platform::process::StartOptions post(
        "/usr/bin/curl",
        {"-s", "--noproxy", "*", "-H", "Content-Type: application/json", "-H",
         "Origin: " + server_->baseUrl(), "--data-binary", "@" + body.string(), "-o",
         answer.string(), "http://127.0.0.1:" + std::to_string(agentPort) + "/agent/work"});
    // The page's browser runs in the user's desktop session, whose settings the agent passes on.
    post.environment =
        std::vector<std::string>{"PATH=/usr/bin:/bin", "DISPLAY=" + display_->display()};
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        post.environment->push_back(std::string(name) + "=" +
                                    sandbox_.environment().value(name).toStdString());
    }
    if (asRoot) {
        post.runAs = platform::process::RunAsUser{Nobody, Nobody, {}};
    }
    std::string error;
    auto posting = platform::process::startChild(post, &error);
    ASSERT_TRUE(posting) << error;
    ASSERT_EQ(posting->wait(30s), 0);
    const std::string posted = agenttest::readFile(answer);
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(posted))
                    .object()
                    .value("Error")
                    .toString()
                    .isEmpty())
        << posted << agent.stderrText();

    const bool loggedOn = sandbox_.waitForLog("Logon : Success", 60s);
    QFile pidFile(sandbox_.path("agent-started.pid"));
    const pid_t client =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
    ASSERT_GT(client, 0) << agent.stderrText();
    EXPECT_TRUE(loggedOn) << sandbox_.eventLog().join('\n').toStdString();
    EXPECT_TRUE(sandbox_.waitForLog("DoRealLogin: demo, True, False", 30s));
    // The texts travelled in a private file; no command line, and no log, shows them.
    const QStringList commandLines = CommandLines();
    EXPECT_FALSE(commandLines.filter("/nemrix_login DEMO.demo /nemrix_credential").isEmpty())
        << commandLines.join('\n').toStdString();
    EXPECT_TRUE(commandLines.filter(nonce).isEmpty());
    EXPECT_TRUE(commandLines.filter("/auth_nonce").isEmpty());
    EXPECT_FALSE(sandbox_.eventLog().join('\n').contains(nonce));
    EXPECT_TRUE(EndProcess(client, 30s));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
