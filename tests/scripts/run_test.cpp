// The README's run command as a new user meets it: a fresh home, a private X display with a
// window manager, `scripts/run.sh` and nothing a user would not set. The log-in window comes up,
// the demo log-in typed into it reaches the main page, and the build tree gains nothing. With the
// demo server announcing a newer build, the client updates itself through the launcher first; run
// as root it says once that it installs no update, and logs in as usual.

#include "DemoServerProcess.h"
#include "DisplayTools.h"
#include "FileVersion.h"
#include "LoopbackPort.h"
#include "Process.h"
#include "UserAccount.h"
#include "XvfbSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr uid_t UnprivilegedUser = 65534;  // nobody
const fs::path SourceFolder = NEMRIX_SOURCE_DIR;
const fs::path BuildFolder = NEMRIX_BUILD_DIR;

bool Eventually(const std::function<bool()>& check, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QThread::msleep(200);
    }
    return true;
}

// The files where the run command's programs are built, beside the compiler's own (objects and
// generated sources, which the run's build step may add when sources changed since the build).
std::set<QString> BuildTreeFiles() {
    std::set<QString> files;
    for (const char* folder : {"source", "tools"}) {
        QDirIterator it(QString::fromStdString((BuildFolder / folder).string()),
                        QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.contains("/CMakeFiles/") && !file.contains("_autogen/")) {
                files.insert(file);
            }
        }
    }
    return files;
}

void HandTo(const fs::path& folder, const platform::process::RunAsUser& user) {
    const auto give = [&](const fs::path& path) {
        if (::lchown(path.c_str(), user.uid, user.gid) != 0) {
            throw std::runtime_error("cannot hand " + path.string() + " to uid " +
                                     std::to_string(user.uid) + ": " + std::strerror(errno));
        }
    };
    give(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        give(entry.path());
    }
}

// The client's message box: the one of its windows the window manager is told is a dialog.
std::optional<QString> DialogOf(const std::string& display, pid_t pid) {
    for (const QString& window : e2e::VisibleWindowsOf(display, pid)) {
        const auto type = platform::process::run(
            e2e::OnDisplay(display, "xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"}), 10s);
        if (type && type->output.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos) {
            return window;
        }
    }
    return std::nullopt;
}

bool Answers(int port) {
    return platform::process::run(
               platform::process::StartOptions(
                   "/bin/bash", {"-c", "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port)}),
               10s)
               .value_or(platform::process::RunResult{1, {}})
               .exitCode == 0;
}

class RunCommand : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = testsupport::XvfbSession::Start({}, &error);
        ASSERT_TRUE(display_) << error;
        ASSERT_TRUE(home_.isValid() && runtime_.isValid());
        port_ = testsupport::freeLoopbackPort();
    }

    void TearDown() override {
        // Whatever a failed case left running.
        for (const char* program : {"nemrix", "launcher"}) {
            for (const pid_t pid : platform::process::findByExecutable(installed(program), uid_)) {
                platform::process::stop(pid, 5000ms, uid_);
            }
        }
        if (runCommand_) {
            runCommand_->terminate();
            runCommand_->wait(20s);
        }
    }

    // The account the run command runs as: the test's own, or nobody when the test is root.
    void RunAsUnprivileged() {
        if (platform::user::effectiveUid() != 0) {
            return;
        }
        const auto account = platform::user::accountOf(UnprivilegedUser);
        ASSERT_TRUE(account) << "no account for uid " << UnprivilegedUser;
        runAs_ = platform::process::RunAsUser{account->uid, account->gid, account->groups};
        uid_ = account->uid;
    }

    fs::path homeFolder() const { return home_.path().toStdString(); }
    fs::path installed(const char* program) const {
        return homeFolder() / ".local/share/nemrix/installation" / program;
    }

    // What a user's login session gives a program, the port the run command is to use, and what
    // the user sets on the command line.
    void StartRunCommand(const QStringList& userSets = {}) {
        QProcessEnvironment environment;
        for (const QString& entry : userSets) {
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        }
        for (const char* name : {"PATH", "LANG", "TERM"}) {
            if (qEnvironmentVariableIsSet(name)) {
                environment.insert(name, qEnvironmentVariable(name));
            }
        }
        environment.insert("HOME", home_.path());
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("DISPLAY", QString::fromStdString(display_->display()));
        environment.insert("NEMRIX_DEMO_SERVER_PORT", QString::number(port_));
        if (BuildFolder != SourceFolder / "build") {
            environment.insert("NEMRIX_BUILD_DIR", QString::fromStdString(BuildFolder.string()));
        }
        if (!runAs_) {
            // Root registers the installation in the machine hive: one of this test's own.
            environment.insert("NEMRIX_HKLM_PATH", home_.filePath("machine-hive/HKLM.db"));
        }
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (runAs_) {
            HandTo(homeFolder(), *runAs_);
            HandTo(runtime_.path().toStdString(), *runAs_);
        }
        platform::process::StartOptions options("/bin/bash",
                                                {(SourceFolder / "scripts/run.sh").string()});
        for (const QString& entry : environment.toStringList()) {
            options.environment = options.environment.value_or(std::vector<std::string>{});
            options.environment->push_back(entry.toStdString());
        }
        options.runAs = runAs_;
        options.workDir = homeFolder();
        options.stdoutFile = home_.filePath("run.out").toStdString();
        options.stderrFile = home_.filePath("run.out").toStdString();
        std::string error;
        auto started = platform::process::startChild(options, &error);
        ASSERT_TRUE(started) << error;
        runCommand_.emplace(std::move(*started));
    }

    std::string runOutput() const {
        QFile file(home_.filePath("run.out"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(4000).toStdString() : "";
    }

    std::optional<pid_t> running(const char* program) const {
        const auto found = platform::process::findByExecutable(installed(program), uid_);
        return found.empty() ? std::nullopt : std::optional<pid_t>(found.front());
    }
    std::optional<pid_t> client() const { return running("nemrix"); }

    // The event logs below folder of the home (all programs' by default).
    QString eventLog(const QString& folder = {}) const {
        QDirIterator it(home_.filePath(folder), {"EVENT*.log"}, QDir::Files,
                        QDirIterator::Subdirectories);
        QString text;
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                text += QString::fromUtf8(file.readAll());
            }
        }
        return text;
    }
    QString launcherLog() const { return eventLog("Documents/Zephlor/log/launcher"); }
    // The client's log from the start of the given version on (the whole log without one).
    QString clientLog(const QString& version = {}) const {
        const QString log = eventLog("Documents/Zephlor/log/nemrix");
        if (version.isEmpty()) {
            return log;
        }
        const qsizetype start = log.indexOf(" v" + version + ") ==========");
        return start < 0 ? QString() : log.mid(start);
    }

    // The whole first minute: the log-in window, the demo log-in, the main page, and the end.
    // Root is given an update to refuse on the way.
    void LogInThroughTheRunCommand(const QString& screenshots) {
        const std::set<QString> built = BuildTreeFiles();
        refusesUpdate_ = uid_ == 0;
        StartRunCommand(refusesUpdate_ ? QStringList{"NEMRIX_DEMO_UPDATE=1"} : QStringList{});
        // The build is done already; the command only checks it before the installation starts.
        ASSERT_TRUE(Eventually([&] { return client() || !runCommand_->running(); }, 240s) &&
                    client())
            << "the client never started\n"
            << runOutput();
        LogInAndEnd(*client(), {}, built, screenshots);
    }

    // The update road: the client decides on the announced update, its launcher installs the
    // newer client and starts it, and the newer client is used as the first one would be.
    void UpdateThroughTheRunCommand(const QString& screenshots) {
        const std::set<QString> built = BuildTreeFiles();
        const auto newer = platform::readFileVersion(NEMRIX_NEWER_CLIENT);
        const auto older = platform::readFileVersion(BuildFolder / "source/client/nemrix");
        ASSERT_TRUE(newer && older && newer->text(false) != older->text(false));
        const QString version = QString::fromStdString(newer->text(false));
        StartRunCommand({"NEMRIX_DEMO_UPDATE=1"});
        ASSERT_TRUE(
            Eventually([&] { return running("launcher") || !runCommand_->running(); }, 240s) &&
            running("launcher"))
            << "no launcher started\n"
            << runOutput() << eventLog().toStdString();
        const pid_t launcher = *running("launcher");
        if (Eventually(
                [&] { return !e2e::VisibleWindowsOf(display_->display(), launcher).isEmpty(); },
                10s)) {
            QThread::msleep(500);
            e2e::SaveDisplayPicture(display_->display(), "run_command", screenshots + "-launcher");
        }
        ASSERT_TRUE(Eventually([&] { return !clientLog(version).isEmpty() && client(); }, 180s))
            << "the newer client never started\n"
            << runOutput() << clientLog().toStdString() << launcherLog().toStdString();
        const auto installedVersion = platform::readFileVersion(installed("nemrix"));
        ASSERT_TRUE(installedVersion);
        EXPECT_EQ(installedVersion->text(false), newer->text(false));
        EXPECT_TRUE(launcherLog().contains("UpdateComplete : part")) << launcherLog().toStdString();
        LogInAndEnd(*client(), version, built, screenshots);
    }

    // From the log-in window of client pid (the client of that version) to the run command's
    // end: the demo log-in reaches the main page, the user ends the client, the run command ends
    // and takes its server along, and the build tree gained nothing.
    void LogInAndEnd(pid_t pid, const QString& version, const std::set<QString>& built,
                     const QString& screenshots) {
        ASSERT_TRUE(Eventually(
            [&] { return !e2e::VisibleWindowsOf(display_->display(), pid).isEmpty(); }, 30s))
            << "no log-in window within 30 s\n"
            << runOutput() << eventLog().toStdString();
        ASSERT_TRUE(Eventually(
            [&] { return clientLog(version).contains("LoadEnd MAIN lsLogin : 200"); }, 30s))
            << eventLog().toStdString();
        if (refusesUpdate_) {
            CloseRefusedUpdateBox(pid, screenshots);
        }
        ASSERT_TRUE(e2e::ActivateWindowOf(display_->display(), pid, 30s));
        QThread::msleep(1000);  // the page painted into the window
        e2e::SaveDisplayPicture(display_->display(), "run_command", screenshots + "-login");
        ASSERT_TRUE(e2e::TypeLogIn(display_->display(), "DEMO", "demo", "demo1234"));
        ASSERT_TRUE(Eventually(
            [&] { return clientLog(version).contains("LoadEnd MAIN Waiting Main : 200"); }, 60s))
            << eventLog().toStdString();
        ASSERT_TRUE(Eventually([&] { return clientLog(version).contains("Logon : Success"); }, 30s))
            << eventLog().toStdString();
        if (refusesUpdate_) {
            // Refused at the opening and again at the log-in.
            EXPECT_EQ(clientLog(version).count("StartUpdate: Skipped : running as root"), 2)
                << clientLog(version).toStdString();
            EXPECT_FALSE(clientLog(version).contains("StartUpdate: Ready Terminate"));
            EXPECT_FALSE(running("launcher"));
        }
        QThread::msleep(1500);  // the page's own start after the log-on
        e2e::SaveDisplayPicture(display_->display(), "run_command", screenshots + "-main");

        // The user ends the client: the command ends with it and takes its server along.
        platform::process::stop(pid, 10000ms, uid_);
        ASSERT_TRUE(runCommand_->wait(60s)) << "the run command did not end\n" << runOutput();
        EXPECT_FALSE(Answers(port_)) << "the demo server outlived the run command";

        std::vector<QString> added;
        for (const QString& file : BuildTreeFiles()) {
            if (!built.count(file)) {
                added.push_back(file);
            }
        }
        EXPECT_TRUE(added.empty()) << "the run put " << added.front().toStdString() << " (and "
                                   << added.size() - 1 << " more) into the build tree";
    }

    // The box that says no update is installed as root: it comes up once, at the opening, over
    // the log-in window, and its OK closes it.
    void CloseRefusedUpdateBox(pid_t pid, const QString& screenshots) {
        ASSERT_TRUE(Eventually(
            [&] { return clientLog().contains("StartUpdate: Skipped : running as root"); }, 30s))
            << eventLog().toStdString();
        std::optional<QString> box;
        ASSERT_TRUE(
            Eventually([&] { return (box = DialogOf(display_->display(), pid)).has_value(); }, 30s))
            << "no box about the refused update\n"
            << eventLog().toStdString();
        QThread::msleep(500);
        e2e::SaveDisplayPicture(display_->display(), "run_command", screenshots + "-no-update");
        ASSERT_TRUE(Eventually(
            [&] {
                box = DialogOf(display_->display(), pid);
                if (box) {
                    e2e::XDo(display_->display(), {"windowactivate", "--sync", *box});
                    e2e::XDo(display_->display(), {"windowfocus", "--sync", *box});
                    e2e::XDo(display_->display(), {"key", "Return"});
                    QThread::msleep(500);
                }
                return !box;
            },
            30s))
            << "the box did not close";
    }

    std::unique_ptr<testsupport::XvfbSession> display_;
    bool refusesUpdate_ = false;
    QTemporaryDir home_, runtime_;
    std::optional<platform::process::RunAsUser> runAs_;
    uid_t uid_ = platform::user::effectiveUid();
    int port_ = 0;
    std::optional<platform::process::Child> runCommand_;
};

TEST_F(RunCommand, AsTheUserItRunsAs) {
    LogInThroughTheRunCommand(platform::user::effectiveUid() == 0 ? "root" : "user");
}

TEST_F(RunCommand, AsAnUnprivilegedUser) {
    if (platform::user::effectiveUid() != 0) {
        GTEST_SKIP() << "the case above ran as an unprivileged user already";
    }
    RunAsUnprivileged();
    LogInThroughTheRunCommand("unprivileged");
}

// A server of another local user on the demo server's port would get the client's bridge: the
// command refuses it, saying whose it is, and runs nothing.
TEST(WithDemoServer, RefusesAnotherUsersServerOnItsPort) {
    if (platform::user::effectiveUid() != 0) {
        GTEST_SKIP() << "starting a server as another user needs root";
    }
    const demoservertest::DemoServerProcess server({}, demoservertest::DemoServerProcess::nobody());
    const std::string port = std::to_string(server.port());
    platform::process::StartOptions options(
        "/bin/bash",
        {"-c", "exec \"$0\" \"$@\" 2>&1", (SourceFolder / "scripts/with-demo-server.sh").string(),
         BuildFolder.string(), "/bin/echo", "the command ran"});
    options.environment = {"PATH=" + qEnvironmentVariable("PATH").toStdString(),
                           "NEMRIX_DEMO_SERVER_PORT=" + port};
    std::string error;
    const auto result = platform::process::run(options, 60s, &error);
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->exitCode, 1) << result->output;
    EXPECT_NE(result->output.find("A server of another user (nobody, uid 65534) answers on "
                                  "127.0.0.1:" +
                                  port + "; not using it."),
              std::string::npos)
        << result->output;
    EXPECT_EQ(result->output.find("the command ran"), std::string::npos) << result->output;
}

// Updates are installed by a user, never by root.
TEST_F(RunCommand, UpdatesToTheAnnouncedBuild) {
    RunAsUnprivileged();
    UpdateThroughTheRunCommand("update");
}

}  // namespace
