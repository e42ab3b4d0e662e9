/*
 * Runs dbus-daemon as a child process with its output going to files in a temporary folder, and
 * learns the bus address by polling the first of them. A program that is not found, a failed start
 * or a missing address leaves address_ empty, with the reason in error_. The destructor ends the
 * child.
 */
#include "PrivateBusDaemon.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

namespace testsupport {

namespace {

// The first whole line of file, waiting up to limit while daemon runs; empty when none came.
std::string FirstLine(const QString& file, platform::process::Child& daemon,
                      std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && daemon.running()) {
        QFile output(file);
        if (output.open(QIODevice::ReadOnly)) {
            const QByteArray text = output.readAll();
            const qsizetype end = text.indexOf('\n');
            // Text without a line end may be half written, so it is left for the next round, which
            // reads the file afresh.
            if (end > 0) {
                return text.left(end).trimmed().toStdString();
            }
        }
        QThread::msleep(20);
    }
    return {};
}

}  // namespace

PrivateBusDaemon::PrivateBusDaemon(const std::string& listenAddress) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        error_ = "dbus-daemon is not installed";
        return;
    }
    // With --nofork the daemon stays the very process started here, so running() and terminate()
    // act on it. --print-address=1 writes the address to standard output, which goes to the file
    // polled below.
    platform::process::StartOptions options(program.toStdString(),
                                            {"--session", "--nofork", "--print-address=1"});
    if (!listenAddress.empty()) {
        options.args.push_back("--address=" + listenAddress);
    }
    const QString addressFile = folder_.filePath(QStringLiteral("address"));
    options.stdoutFile = addressFile.toStdString();
    options.stderrFile = folder_.filePath(QStringLiteral("errors")).toStdString();
    auto started = platform::process::startChild(options, &error_);
    if (!started) {
        return;
    }
    daemon_.emplace(std::move(*started));
    address_ = FirstLine(addressFile, *daemon_, std::chrono::seconds(10));
    // The child stays in daemon_ even then, and the destructor ends it.
    if (address_.empty()) {
        QFile errors(folder_.filePath(QStringLiteral("errors")));
        errors.open(QIODevice::ReadOnly);
        error_ = "dbus-daemon printed no address: " + errors.readAll().toStdString();
    }
}

PrivateBusDaemon::~PrivateBusDaemon() {
    // This runs before the members are destroyed, so the daemon gets its time to end while its
    // folder still exists.
    if (daemon_) {
        daemon_->terminate();
        daemon_->wait(std::chrono::seconds(5));
    }
}

}  // namespace testsupport
