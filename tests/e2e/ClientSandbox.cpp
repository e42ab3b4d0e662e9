/*
 * Builds a throwaway world below root_ and starts the client and its tools in it, steering them
 * through environment_ alone. The constructor fills the folders and variables, and later setup
 * calls change program_, environment_ or runAs_, which take effect from the next start on. Both
 * start() and runTool() go through optionsFor(), which hands the folder over and puts the options
 * together. Results come back through files in the sandbox: the EVENT log, the launcher record and
 * one error file per client.
 */
#include "ClientSandbox.h"

#include "HandOver.h"
#include "UserAccount.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// Asks every 50 ms, and once more after the deadline, so a condition that came true during the
// last sleep still counts and a limit of zero still gets one look. A running check is not
// interrupted, so a slow one can carry the wait past the limit.
template <typename Check>
bool PollUntil(std::chrono::seconds limit, Check check) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (check()) {
            return true;
        }
        QThread::msleep(50);
    }
    return check();
}

// The hand-over channel is found through the runtime folder of the calling process.
class ScopedEnvironment {
public:
    // The old value is read before qputenv replaces it. The separate flag tells a variable that
    // was set but empty from one that was not set, so the destructor restores either state
    // exactly.
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnvironment() {
        if (wasSet_) {
            qputenv(name_, saved_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Kept as a pointer, not copied: the name must outlive the object, as a string literal does.
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};

constexpr uid_t UnprivilegedUser = 65534;  // nobody

void HandTo(const std::filesystem::path& folder, const platform::process::RunAsUser& user) {
    const auto give = [&](const std::filesystem::path& path) {
        // lchown changes a link itself and not its target, so a link in the sandbox cannot give
        // away a file outside it.
        if (::lchown(path.c_str(), user.uid, user.gid) != 0) {
            throw std::runtime_error("cannot hand " + path.string() + " to uid " +
                                     std::to_string(user.uid) + ": " + std::strerror(errno));
        }
    };
    give(folder);
    // The iterator leaves out the folder it starts from, hence the separate call above, and by
    // default it does not descend through links to folders.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        give(entry.path());
    }
}

}  // namespace

std::vector<std::string> EnvironmentEntries(const QProcessEnvironment& environment) {
    std::vector<std::string> entries;
    for (const QString& entry : environment.toStringList()) {
        entries.push_back(entry.toStdString());
    }
    return entries;
}

// The environment starts as a copy of the test's own, and the inserts below replace whatever would
// lead the client to the real user's data.
ClientSandbox::ClientSandbox()
    : program_(QStringLiteral(NEMRIX_PROGRAM)),
      environment_(QProcessEnvironment::systemEnvironment()) {
    for (const char* folder : {"home/Documents", "config", "data", "runtime", "common", "hive"}) {
        QDir(root_.path()).mkpath(QString::fromLatin1(folder));
    }
    // The XDG rules want the runtime folder to be accessible to its owner only.
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_.insert("HOME", path("home"));
    environment_.insert("XDG_CONFIG_HOME", path("config"));
    environment_.insert("XDG_DATA_HOME", path("data"));
    environment_.insert("XDG_RUNTIME_DIR", path("runtime"));
    environment_.insert("NEMRIX_COMMON_APPDATA", path("common"));
    environment_.insert("NEMRIX_HKCU_PATH", path("hive/HKCU.db"));
    environment_.insert("NEMRIX_HKLM_PATH", path("hive/HKLM.db"));
    // Needs no display; a test with its own X server overrides this through environment() before
    // it starts the client.
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    environment_.insert("NEMRIX_TEST_LAUNCHER_RECORD", path("launcher-starts.txt"));
    // No system bus unless a test brings its own.
    environment_.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + path("no-system-bus"));
}

void ClientSandbox::useInstalledCopy() {
    QDir(root_.path()).mkpath("install");
    program_ = path("install/nemrix");
    QFile::copy(QStringLiteral(NEMRIX_PROGRAM), program_);
    // The library keeps its file name, while the recorder is renamed to "launcher" to stand in for
    // the real one.
    QFile::copy(QStringLiteral(NEMRIX_CLIENT_LIBRARY),
                path("install/" + QFileInfo(QStringLiteral(NEMRIX_CLIENT_LIBRARY)).fileName()));
    QFile::copy(QStringLiteral(NEMRIX_LAUNCHER_RECORDER), path("install/launcher"));
}

QStringList ClientSandbox::launcherStarts() const {
    QFile file(path("launcher-starts.txt"));
    // No file means that no start was recorded, which is an empty list and not an error.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

ClientSandbox::~ClientSandbox() = default;

void ClientSandbox::useRuntimeFolder(const QString& relative) {
    QDir(root_.path()).mkpath(relative);
    QFile::setPermissions(path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_.insert("XDG_RUNTIME_DIR", path(relative));
}

// Only notes the user to run as; no file changes owner until optionsFor() prepares the next start.
// The account is looked up because its group and supplementary groups are needed as well as the
// uid.
void ClientSandbox::leaveRoot() {
    if (platform::user::effectiveUid() != 0) {
        return;
    }
    const auto account = platform::user::accountOf(UnprivilegedUser);
    if (!account) {
        throw std::runtime_error("no account for uid " + std::to_string(UnprivilegedUser) +
                                 ", the user to run the sandbox's programs as");
    }
    runAs_ = platform::process::RunAsUser{account->uid, account->gid, account->groups};
}

uid_t ClientSandbox::user() const {
    return runAs_ ? runAs_->uid : platform::user::effectiveUid();
}

// Hands the whole sandbox, with what the test wrote there since, to the user before each start.
platform::process::StartOptions ClientSandbox::optionsFor(const QString& program,
                                                          const QStringList& arguments) const {
    // Repeated for each start because files the test wrote as root since the last one would still
    // belong to root.
    if (runAs_) {
        HandTo(std::filesystem::path(QFile::encodeName(root_.path()).toStdString()), *runAs_);
    }
    platform::process::StartOptions options(program.toStdString());
    for (const QString& argument : arguments) {
        options.args.push_back(argument.toStdString());
    }
    options.environment = EnvironmentEntries(environment_);
    options.runAs = runAs_;
    return options;
}

ClientProcess& ClientSandbox::start(const QStringList& arguments) {
    platform::process::StartOptions options = optionsFor(program_, arguments);
    options.stdoutFile = "/dev/null";
    // The number is the client's index in processes_, by which clientErrors() finds the file
    // again: the first client writes client-0.err. A failed start throws before the push below, so
    // its number is used again.
    options.stderrFile = path(QStringLiteral("client-%1.err").arg(processes_.size())).toStdString();
    std::string error;
    auto started = platform::process::startChild(options, &error);
    if (!started) {
        throw std::runtime_error(error);
    }
    // Held by pointer so that references returned earlier stay valid when the vector grows.
    processes_.push_back(std::make_unique<ClientProcess>(std::move(*started)));
    return *processes_.back();
}

int ClientSandbox::run(const QStringList& arguments, std::chrono::seconds limit) {
    ClientProcess& process = start(arguments);
    // A client that outlasts the limit gives -1 and stays in processes_, so clientErrors() can
    // still report it.
    return process.wait(limit).value_or(-1);
}

bool ClientSandbox::stop(ClientProcess& process) {
    process.terminate();
    const auto exitCode = process.wait(std::chrono::seconds(30));
    // False both when the 30 seconds ran out and when the exit code is -1.
    return exitCode && *exitCode != -1;
}

namespace {

// Followed as a child, not through run(): a client it starts keeps its standard output open.
int RunToEnd(platform::process::StartOptions options, std::chrono::seconds limit) {
    // The options are a copy, so the change stays here. The Child is a local too and, unlike a
    // client from start(), is not kept after the return.
    options.stdoutFile = "/dev/null";
    auto tool = platform::process::startChild(options);
    return tool ? tool->wait(limit).value_or(-1) : -1;
}

}  // namespace

int ClientSandbox::runTool(const QString& program, const QStringList& arguments,
                           std::chrono::seconds limit) const {
    return RunToEnd(optionsFor(program, arguments), limit);
}

bool ClientSandbox::reg(const QStringList& arguments) {
    platform::process::StartOptions options =
        optionsFor(QStringLiteral(NEMRIX_REG_PROGRAM), arguments);
    // The hive tool writes for the test, from a build folder the user may not reach: it runs as
    // the test, and the next start hands what it wrote to the user.
    options.runAs.reset();
    // optionsFor() has already handed the sandbox over by now; the reset changes only who the tool
    // runs as.
    return RunToEnd(options, std::chrono::seconds(10)) == 0;
}

// Reads the whole file anew on each call, under a name made from today's date, such as
// EVENT20250131.log for 31 January 2025. A file that is not there yet gives an empty list, so a
// mark taken before the first start is 0.
QStringList ClientSandbox::eventLog() const {
    QFile file(path("home/Documents/Zephlor/log/nemrix/EVENT") +
               QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log");
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

bool ClientSandbox::waitForLog(const QString& text, std::chrono::seconds limit,
                               qsizetype fromLine) const {
    return PollUntil(limit, [&] {
        const QStringList lines = eventLog();
        // With fromLine 12 and 15 lines, the lines at index 12 to 14 are searched. The min keeps
        // the start within the list: a mark of 12 against 10 lines searches nothing instead of
        // running past the end.
        return std::any_of(lines.begin() + std::min(fromLine, lines.size()), lines.end(),
                           [&](const QString& line) { return line.contains(text); });
    });
}

bool ClientSandbox::waitForMainWindow(ClientProcess& client, std::chrono::seconds limit) const {
    // send() runs in the test's process, so that process must have the sandbox's runtime folder
    // for as long as the polling lasts.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", environment_.value("XDG_RUNTIME_DIR"));
    // Kind 0 is no command line: the window answers it and does nothing.
    const auto answers = [] {
        return platform::handover::send("TFrmNemrix.UnicodeClass", {0, {}}, std::chrono::seconds(5))
            .has_value();
    };
    // The poll ends on an answer or on the client's end, so the window is asked once more to tell
    // the two apart.
    return PollUntil(limit, [&] { return answers() || !client.running(); }) && answers();
}

std::string ClientSandbox::clientErrors() const {
    std::string errors;
    for (std::size_t i = 0; i < processes_.size(); ++i) {
        QFile file(path(QStringLiteral("client-%1.err").arg(i)));
        if (file.open(QIODevice::ReadOnly)) {
            // A wait of zero only asks: no value means the client is still running.
            const auto exitCode = processes_[i]->wait(std::chrono::milliseconds(0));
            // The last 3000 bytes are kept, as the end of the output lies closest to the failure.
            errors += "--- client " + std::to_string(i) + " (" +
                      (exitCode ? "exit " + std::to_string(*exitCode) : std::string("running")) +
                      ")\n" + file.readAll().right(3000).toStdString();
        }
    }
    return errors + "--- event log\n" + eventLog().join('\n').toStdString();
}
