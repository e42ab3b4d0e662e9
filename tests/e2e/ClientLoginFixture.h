#pragma once
// The log-in tests' world: the real client against the real demo server on a private X display,
// the user's keys typed into its windows through the display's test extension. Boxes go to a
// file (NEMRIX_MESSAGE_BOX_LOG) instead of the screen.

#include "ClientSandbox.h"
#include "DemoServerProcess.h"
#include "DisplayTools.h"
#include "Process.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clientlogintest {

using namespace std::chrono_literals;
using demoservertest::DemoServerProcess;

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

    // A demo server with options, runAs another user's; a later one takes the port of the
    // first, so a running client meets the new one.
    void StartServer(std::vector<std::string> arguments = {},
                     std::optional<platform::process::RunAsUser> runAs = {}) {
        if (server_) {
            const int port = server_->port();
            server_.reset();
            arguments.insert(arguments.begin(), {"--port", std::to_string(port)});
        }
        server_ = std::make_unique<DemoServerProcess>(arguments, std::move(runAs));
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

    bool Activate(const ClientProcess& client) {
        return e2e::ActivateWindowOf(display_->display(), client.pid(), 30s);
    }

    QStringList VisibleWindowsOf(const ClientProcess& client) {
        return e2e::VisibleWindowsOf(display_->display(), client.pid());
    }

    bool XDo(const QStringList& arguments, std::string* output = nullptr) {
        return e2e::XDo(display_->display(), arguments, output);
    }

    void TypeLogIn(const QString& company, const QString& id, const QString& password,
                   bool tickAutoLogIn = false) {
        ASSERT_TRUE(e2e::TypeLogIn(display_->display(), company, id, password, tickAutoLogIn));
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

    void SavePicture(const QString& name) const {
        e2e::SaveDisplayPicture(display_->display(), QStringLiteral("client_login"), name);
    }

    qsizetype LogMark() const { return sandbox_.eventLog().size(); }

    std::unique_ptr<testsupport::XvfbSession> display_;
    std::unique_ptr<DemoServerProcess> server_;
    ClientSandbox sandbox_;
};

}  // namespace clientlogintest
