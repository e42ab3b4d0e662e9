#pragma once
// A private world for one run of the client: its own HOME, XDG folders, runtime folder and
// registry hives, and helpers to start the real program in it and read what it logged.

#include "Process.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A client started in a sandbox, followed to its end.
using ClientProcess = platform::process::Child;

// The platform starter's form of an environment: NAME=value entries.
std::vector<std::string> EnvironmentEntries(const QProcessEnvironment& environment);

class ClientSandbox {
public:
    ClientSandbox();
    ~ClientSandbox();

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QProcessEnvironment& environment() { return environment_; }
    // Points the runtime folder (locks and hand-over sockets) elsewhere.
    void useRuntimeFolder(const QString& relative);
    // Runs a copy of the client (the program and its library) from the sandbox's "install"
    // folder, beside the test suite's launcher stand-in, which records how the client starts it.
    void useInstalledCopy();
    // The recorded launcher starts, one line of arguments each.
    QStringList launcherStarts() const;
    // Under root, the clients and tools the sandbox starts run as the unprivileged user `nobody`
    // (the hive tool stays the test's), the sandbox handed to it before each start: a launcher
    // run by root starts no client of its own. Elsewhere nothing changes. The hand-over channel
    // then refuses the test (root), so waitForMainWindow() is for a sandbox that kept its user.
    void leaveRoot();
    // Who the sandbox's programs run as.
    uid_t user() const;

    // Starts the client with arguments; the process is killed when the sandbox ends. Throws
    // std::runtime_error when it cannot be started.
    ClientProcess& start(const QStringList& arguments = {});
    // Runs the client to its end and returns its exit code (-1 when it did not end in time).
    int run(const QStringList& arguments, std::chrono::seconds limit = std::chrono::seconds(60));
    // Polite stop (SIGTERM) and wait; true when the process ended by itself.
    bool stop(ClientProcess& process);

    // Runs program (a path) with arguments in this sandbox's environment; its exit code, -1 when
    // it could not run or did not end within limit (it is killed then).
    int runTool(const QString& program, const QStringList& arguments,
                std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // Runs the hive tool with arguments in this sandbox; true on exit code 0.
    bool reg(const QStringList& arguments);

    // The client's EVENT log of today, as lines.
    QStringList eventLog() const;
    // Waits until a line of the EVENT log contains text; fromLine skips the lines before it
    // (eventLog().size() taken earlier: only what was logged since).
    bool waitForLog(const QString& text, std::chrono::seconds limit = std::chrono::seconds(60),
                    qsizetype fromLine = 0) const;
    // Waits until the running instance's main window answers on the hand-over channel; gives up
    // early when client ends first.
    bool waitForMainWindow(ClientProcess& client,
                           std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // What the clients wrote to their standard error, and the event log, for failure messages.
    std::string clientErrors() const;

private:
    platform::process::StartOptions optionsFor(const QString& program,
                                               const QStringList& arguments) const;

    QTemporaryDir root_;
    QString program_;
    QProcessEnvironment environment_;
    std::optional<platform::process::RunAsUser> runAs_;
    std::vector<std::unique_ptr<ClientProcess>> processes_;
};
