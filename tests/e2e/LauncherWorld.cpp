#include "LauncherWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <stdlib.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

#include "Process.h"
#include "Registry.h"
#include "ZipFixture.h"

namespace {

namespace reg = platform::registry;
using namespace std::chrono_literals;

template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void SetWorldVariable(const char* name, const QString& value) {
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

void WriteMachineKey(const QString& pem) {
    auto key = reg::Key::open(reg::Root::LocalMachine, "Software\\Zephlor", true);
    key->writeString("UpdatePublicKey", pem.toStdString());
}

}  // namespace

struct LauncherWorld::OwnKey {
    EVP_PKEY* key = nullptr;
    OwnKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
    }
    ~OwnKey() { EVP_PKEY_free(key); }
    QString publicPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        const QString pem = QString::fromLatin1(data, static_cast<int>(size));
        BIO_free(bio);
        return pem;
    }
};

QStringList UpdateArguments(const QString& mode, const QString& url) {
    return {"-o", mode, "-i", "3", "-v", "4", "-c", "10", "-m", "2", "-p", url};
}

QByteArray LauncherWorld::clientProgram() {
    return ReadAll(NEMRIX_TEST_CLIENT);
}

// The test process itself takes the world's environment: the launcher and every program it
// starts inherit it, and the hive calls of the test read the same hives.
LauncherWorld::LauncherWorld() : ownKey_(std::make_unique<OwnKey>()) {
    if (!root_.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    for (const char* folder :
         {"install/plugin", "home/Documents", "run", "common", "update", "key"}) {
        QDir().mkpath(root(folder));
    }
    QFile::setPermissions(root("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The world user's clients reach their program and record their runs.
    QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::ExeOther);
    WriteAll(root("runs.txt"), "");
    if (::chown(QFile::encodeName(root("runs.txt")).constData(), LauncherWorldUser,
                LauncherWorldUser) != 0) {
        throw std::runtime_error("cannot hand the runs file to the world user");
    }
    QFile::copy(NEMRIX_LAUNCHER, install("launcher"));
    WriteAll(install("nemrix"), clientProgram());
    QFile::setPermissions(install("nemrix"), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
    WriteAll(install("plugin/data.dat"), "old data");

    SetWorldVariable("HOME", root("home"));
    SetWorldVariable("XDG_CONFIG_HOME", root("home/.config"));
    SetWorldVariable("XDG_DATA_HOME", root("home/.local/share"));
    SetWorldVariable("XDG_RUNTIME_DIR", root("run"));
    SetWorldVariable("NEMRIX_HKCU_PATH", root("hives/HKCU.db"));
    SetWorldVariable("NEMRIX_HKLM_PATH", root("hives/HKLM.db"));
    SetWorldVariable("NEMRIX_COMMON_APPDATA", root("common"));
    SetWorldVariable("PROGRAMDATA", root("common"));  // a service agent's log
    SetWorldVariable("NEMRIX_MESSAGE_BOX_LOG", root("boxes.txt"));
    SetWorldVariable("LAUNCHER_TEST_RUNS", root("runs.txt"));
    ::setenv("SUDO_UID", std::to_string(LauncherWorldUser).c_str(), 1);
    ::unsetenv("PKEXEC_UID");
    ::setenv("NEMRIX_LAUNCHER_TIMER_SCALE", "0.01", 1);
    ::setenv("NEMRIX_SERVICE_BACKEND", "record", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"}) {
        ::unsetenv(name);
    }
    ::setenv("NO_PROXY", "*", 1);
}

LauncherWorld::~LauncherWorld() {
    launchers_.clear();
    stopInstalledPrograms();
}

void LauncherWorld::stopInstalledPrograms() const {
    for (const uid_t owner : {::getuid(), LauncherWorldUser}) {
        for (const QString& program : {install("nemrix"), install("launcher"),
                                       install("service/nemrixServiceAgent/nemrix-serviceAgent")}) {
            for (const pid_t pid : platform::process::findByExecutable(
                     QFile::encodeName(program).toStdString(), owner)) {
                platform::process::stop(pid, 2000ms, owner);
            }
        }
    }
}

std::vector<pid_t> LauncherWorld::runningClients() const {
    return platform::process::findByExecutable(QFile::encodeName(install("nemrix")).toStdString(),
                                               LauncherWorldUser);
}

void LauncherWorld::writeArchive(const UpdateArchive& archive) const {
    std::vector<ZipFixtureEntry> entries;
    for (const auto& [name, content] : archive.files) {
        entries.push_back(
            {name, content,
             name == "nemrix" || name.ends_with("serviceAgent") ? 0100755u : 0100644u});
    }
    QDir().mkpath(QFileInfo(update(archive.name)).path());
    WriteZip(update(archive.name), entries);
}

void LauncherWorld::writeManifest(const QByteArray& manifest) const {
    WriteAll(update("update.json"), manifest);
}

void LauncherWorld::startServer(const std::string& brokenArchive) {
    std::vector<std::string> arguments = {"--update-folder", update().toStdString(),
                                          "--update-key-folder", root("key").toStdString()};
    if (!brokenArchive.empty()) {
        arguments.insert(arguments.end(), {"--broken-archive", brokenArchive});
    }
    server_ = std::make_unique<demoservertest::DemoServerProcess>(arguments);
}

QString LauncherWorld::updateUrl() const {
    return QString::fromStdString(server_->baseUrl()) + "/nemrix/update/";
}

void LauncherWorld::trustServerKey() {
    WriteMachineKey(QString::fromLatin1(ReadAll(root("key/update-public.pem"))));
}

void LauncherWorld::trustOtherKey() {
    WriteMachineKey(ownKey_->publicPem());
}

QByteArray LauncherWorld::signWithOtherKey(const QByteArray& manifest) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof signature;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, ownKey_->key);
    EVP_DigestSign(context, signature, &size,
                   reinterpret_cast<const unsigned char*>(manifest.constData()),
                   static_cast<size_t>(manifest.size()));
    EVP_MD_CTX_free(context);
    return QByteArray(reinterpret_cast<const char*>(signature), static_cast<int>(size)).toBase64();
}

void LauncherWorld::setInstalledSerial(std::uint32_t serial) const {
    reg::Key::open(reg::Root::LocalMachine, "Software\\Zephlor", true)
        ->writeDword("UpdateSerial", serial);
}

std::optional<std::uint32_t> LauncherWorld::installedSerial() const {
    const auto key = reg::Key::open(reg::Root::LocalMachine, "Software\\Zephlor", false);
    return key ? key->readDword("UpdateSerial") : std::nullopt;
}

pid_t LauncherWorld::startClient(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    platform::process::StartOptions options(install("nemrix").toStdString(), args);
    options.runAs = platform::process::RunAsUser{LauncherWorldUser, LauncherWorldUser, {}};
    std::string error;
    const auto pid = platform::process::start(options, &error);
    if (!pid) {
        throw std::runtime_error(error);
    }
    return *pid;
}

pid_t LauncherWorld::startLauncher(const QStringList& arguments) {
    platform::process::StartOptions options(install("launcher").toStdString());
    for (const QString& argument : arguments) {
        options.args.push_back(argument.toStdString());
    }
    std::string error;
    auto launcher = platform::process::startChild(options, &error);
    if (!launcher) {
        throw std::runtime_error(error);
    }
    const pid_t pid = launcher->pid();
    launchers_.emplace(pid, std::move(*launcher));
    return pid;
}

bool LauncherWorld::waitForLauncher(pid_t pid, std::chrono::seconds limit) {
    return waitForExitCode(pid, limit).has_value();
}

std::optional<int> LauncherWorld::waitForExitCode(pid_t pid, std::chrono::seconds limit) {
    const auto launcher = launchers_.find(pid);
    if (launcher == launchers_.end()) {
        return std::nullopt;
    }
    const auto exitCode = launcher->second.wait(limit);
    if (exitCode) {
        launchers_.erase(launcher);
    }
    return exitCode;
}

int LauncherWorld::runLauncher(const QStringList& arguments, std::chrono::seconds limit) {
    return waitForExitCode(startLauncher(arguments), limit).value_or(-1);
}

QStringList LauncherWorld::clientRuns() const {
    return QString::fromUtf8(ReadAll(root("runs.txt"))).split('\n', Qt::SkipEmptyParts);
}

bool LauncherWorld::waitForClientRuns(int count, std::chrono::seconds limit) const {
    return Eventually([&] { return clientRuns().size() >= count; }, limit);
}

QStringList LauncherWorld::launcherLog() const {
    QStringList lines;
    const QDir folder(root("home/Documents/Zephlor/log/launcher"));
    for (const QString& file :
         folder.entryList({"EVENT*.log", "ERROR*.log"}, QDir::Files, QDir::Name)) {
        lines += QString::fromUtf8(ReadAll(folder.filePath(file))).split("\r\n");
    }
    return lines;
}

bool LauncherWorld::waitForLog(const QString& text, std::chrono::seconds limit) const {
    return Eventually(
        [&] {
            const QStringList lines = launcherLog();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& line) { return line.contains(text); });
        },
        limit);
}

QString LauncherWorld::boxes() const {
    return QString::fromUtf8(ReadAll(root("boxes.txt")));
}

std::optional<std::uint32_t> LauncherWorld::updateValue(const char* name) const {
    const auto key = reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\Update", false);
    return key ? key->readDword(name) : std::nullopt;
}
