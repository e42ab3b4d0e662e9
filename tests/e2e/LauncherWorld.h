#pragma once
// A private world for the launcher: an installation folder holding the launcher and a recording
// stand-in client, the user's folders, both hives, an update folder served by the demo server,
// and helpers to run the launcher there and look at what it left.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoServerProcess.h"
#include "Process.h"

struct UpdateArchive {
    QString name;                                            // ZipName
    std::vector<std::pair<std::string, std::string>> files;  // name in the archive, content
};

// The launcher runs as root, as sudo leaves it: SUDO_UID names the user who asked, the
// unprivileged account the clients it starts run as.
constexpr uid_t LauncherWorldUser = 65534;  // nobody

class LauncherWorld {
public:
    LauncherWorld();
    ~LauncherWorld();

    QString root(const QString& relative = {}) const { return root_.filePath(relative); }
    QString install(const QString& relative = {}) const {
        return root_.filePath("install/" + relative);
    }
    QString update(const QString& relative = {}) const {
        return root_.filePath("update/" + relative);
    }

    // The stand-in client's program bytes, as installed and as an archive brings it.
    static QByteArray clientProgram();
    void writeArchive(const UpdateArchive& archive) const;
    void writeManifest(const QByteArray& manifest) const;
    // Serves the update folder; brokenArchive: one archive served with a byte changed.
    void startServer(const std::string& brokenArchive = {});
    // The update folder's address as the client hands it over.
    QString updateUrl() const;
    // Sets the machine hive's update public key: the server's, or the world's own.
    void trustServerKey();
    void trustOtherKey();
    // The Base64 signature of manifest under the world's own key.
    QByteArray signWithOtherKey(const QByteArray& manifest) const;
    // The machine hive's highest applied manifest serial.
    void setInstalledSerial(std::uint32_t serial) const;
    std::optional<std::uint32_t> installedSerial() const;

    // The processes running the installed client (the world user's).
    std::vector<pid_t> runningClients() const;
    // Starts the installed client as the user would (the world user); its pid.
    pid_t startClient(const QStringList& arguments = {});
    // Starts the launcher; it runs until it ends or is killed.
    pid_t startLauncher(const QStringList& arguments);
    // Runs the launcher to its end; the exit code, -1 when it did not end within limit.
    int runLauncher(const QStringList& arguments,
                    std::chrono::seconds limit = std::chrono::seconds(60));
    // Waits for the launcher started by startLauncher; false when it did not end within limit.
    bool waitForLauncher(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60));

    // The stand-in client's runs: one line each, "<program> <arguments>".
    QStringList clientRuns() const;
    // Waits until the stand-in client has been started count times in all.
    bool waitForClientRuns(int count, std::chrono::seconds limit = std::chrono::seconds(20)) const;
    QStringList launcherLog() const;
    bool waitForLog(const QString& text,
                    std::chrono::seconds limit = std::chrono::seconds(30)) const;
    QString boxes() const;
    // Values of HKCU "Software\Zephlor\Update" the run may write.
    std::optional<std::uint32_t> updateValue(const char* name) const;

    // Ends every process still running a program of the installation.
    void stopInstalledPrograms() const;

private:
    // The launcher's exit code once it has ended within limit (it is then forgotten).
    std::optional<int> waitForExitCode(pid_t pid, std::chrono::seconds limit);

    struct OwnKey;
    std::unique_ptr<OwnKey> ownKey_;
    QTemporaryDir root_;
    std::unique_ptr<demoservertest::DemoServerProcess> server_;
    std::map<pid_t, platform::process::Child> launchers_;  // killed when the world ends
};

// The standard arguments of a part or full run against the world's server.
QStringList UpdateArguments(const QString& mode, const QString& url);

// A loopback port that takes connections (in its backlog) and never answers them.
class SilentPort {
public:
    SilentPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};
