/*
 * Turns the client's settings into what Qt WebEngine reads when it starts: environment variables,
 * registered URL schemes and a browser profile. ReserveRuntimeEnvironment comes first, then
 * OnRegisterCustomSchemes before the application object exists, and TCefRuntime last. The switch
 * list from OnBeforeCommandLineProcessing is passed to the TCefRuntime constructor, which writes
 * it as text into the flags variable before it makes the profile.
 */
#include "uDCEF3.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include <stdexcept>

// Fixed text, not derived from the running system or engine. The profile sends what
// TCefRuntimeSettings::UserAgent holds, so the caller has to put it there.
const char* const NemrixUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/77.0.3865.90 Safari/537.36";

namespace {

// Compares the whole text, so any other value, an empty one included, gives "en-US".
QString LangSwitchValue(const QString& installLang) {
    if (installLang == QLatin1String("1042")) {
        return QStringLiteral("ko");
    }
    if (installLang == QLatin1String("1041")) {
        return QStringLiteral("ja");
    }
    return QStringLiteral("en-US");
}

// With path syntax the engine takes what follows the colon as a path and parses no host or port
// from it.
void RegisterScheme(const QByteArray& name, QWebEngineUrlScheme::Flags flags) {
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Qt reads the same variable to find its process program, so the check looks where the engine
// will. A variable that is set but empty counts as not set.
QString RuntimeProcessPath() {
    const QByteArray overridden = qgetenv("QTWEBENGINE_PROCESS_PATH");
    if (!overridden.isEmpty()) {
        return QString::fromLocal8Bit(overridden);
    }
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
           QStringLiteral("/QtWebEngineProcess");
}

void CheckRuntimePresent() {
    const QFileInfo process(RuntimeProcessPath());
    if (!process.isFile() || !process.isExecutable()) {
        throw std::runtime_error("the browser runtime's process program is missing: " +
                                 process.filePath().toStdString());
    }
}

const char* const ChromiumFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// Keeps flags already in the environment and puts ours after them: "--a" and "--lang=ko" become
// "--a --lang=ko".
void ApplyCommandLine(const QList<TCefSwitch>& switches) {
    QString flags = QString::fromLocal8Bit(qgetenv(ChromiumFlagsVariable));
    const QString ours = CefSwitchesToFlags(switches);
    flags = flags.isEmpty() ? ours : flags + QLatin1Char(' ') + ours;
    qputenv(ChromiumFlagsVariable, flags.toLocal8Bit());
}

const char* const RemoteDebuggingVariable = "QTWEBENGINE_REMOTE_DEBUGGING";

// Only our own setting may open the debugging port, and only on loopback. Empty is off to the
// engine, and keeps the variable in place.
QByteArray RemoteDebuggingValue(const std::optional<int>& port) {
    return port ? QByteArray("127.0.0.1:") + QByteArray::number(*port) : QByteArray();
}

// Written even without a port, so that a value inherited from the environment is replaced.
void ApplyRemoteDebugging(const std::optional<int>& port) {
    qputenv(RemoteDebuggingVariable, RemoteDebuggingValue(port));
}

}  // namespace

// The proxy switches depend on AutoDetect: settings without it add nothing. A switch with no value
// holds nullopt, not an empty string, which would be written as "--name=".
QList<TCefSwitch> OnBeforeCommandLineProcessing(const QString& installLang,
                                                const std::optional<TIEProxyConfig>& proxy) {
    QList<TCefSwitch> switches{{QStringLiteral("lang"), LangSwitchValue(installLang)}};
    if (proxy && proxy->AutoDetect) {
        switches.append({QStringLiteral("proxy-server"), proxy->AutoConfigUrl});
        switches.append({QStringLiteral("no-proxy-server"), std::nullopt});
        switches.append({QStringLiteral("no-referrers"), std::nullopt});
    }
    for (const char* name : {"enable-media-stream", "enable-usermedia-screen-capturing",
                             "disable-direct-write", "disable-directwrite-for-UI", "disable-gpu",
                             "disable-gpu-compositing", "enable-begin-frame-scheduling"}) {
        switches.append({QString::fromLatin1(name), std::nullopt});
    }
    return switches;
}

// The entries {lang, ko} and {disable-gpu, nullopt} become "--lang=ko --disable-gpu"; a value "a
// b" is written "a%20b". Names go in unchanged, so they must not contain blanks.
QString CefSwitchesToFlags(const QList<TCefSwitch>& switches) {
    QStringList parts;
    for (const TCefSwitch& option : switches) {
        QString part = QStringLiteral("--") + option.Name;
        if (option.Value) {
            // The runtime splits its flags at blanks; a blank inside a value must stay in it.
            part += QLatin1Char('=') +
                    QString(*option.Value).replace(QLatin1Char(' '), QStringLiteral("%20"));
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

void ReserveRuntimeEnvironment() {
    // Flags that are already set must survive, since ApplyCommandLine adds to them later. The
    // debugging variable below is overwritten instead.
    if (!qEnvironmentVariableIsSet(ChromiumFlagsVariable)) {
        qputenv(ChromiumFlagsVariable, QByteArray());
    }
    qputenv(RemoteDebuggingVariable, RemoteDebuggingValue(std::nullopt));
    // The engine's own, with the value it gives it.
    qputenv("force_s3tc_enable", "true");
}

void OnRegisterCustomSchemes() {
    // Not a "local" scheme for the engine: that would keep the web application's http pages
    // from showing its files. The handlers decide who is answered.
    RegisterScheme("local", QWebEngineUrlScheme::CorsEnabled);
    RegisterScheme("localres", QWebEngineUrlScheme::CorsEnabled);
    RegisterScheme(DesktopMediaScheme, QWebEngineUrlScheme::CorsEnabled);
}

// The order matters: the check throws before the environment is touched, and both variables are
// written before the profile, because the engine does not read them again once it runs.
TCefRuntime::TCefRuntime(const TCefRuntimeSettings& settings, const QList<TCefSwitch>& switches) {
    CheckRuntimePresent();
    ApplyCommandLine(switches);
    ApplyRemoteDebugging(settings.RemoteDebuggingPort);
    // A profile with a storage name keeps its data on disk; one made without a name would be off
    // the record and ignore the storage path.
    FProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("nemrix"));
    FProfile->setCachePath(settings.CachePath);
    FProfile->setPersistentStoragePath(settings.UserDataPath);
    FProfile->setHttpUserAgent(settings.UserAgent);
}

// Defined here because the header only forward-declares QWebEngineProfile, and unique_ptr needs
// the full type to delete it.
TCefRuntime::~TCefRuntime() = default;
