// The log-in a logged-on page asks the real service agent for: the agent starts the real client
// in the user's session, which logs on to the real demo server with one-time texts.

#include "ClientLoginFixture.h"
#include "LoginFormForTest.h"
#include "Registry.h"
#include "agent_process.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace {

using namespace std::chrono_literals;
using clientlogintest::ClientLogin;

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
