#include "uGlobal.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "Process.h"
#include "Registry.h"
#include "uCommon_folders.h"
#include "uCommon_network.h"
#include "uCommon_system.h"

namespace {

const QString productFolderWord = QStringLiteral("Zephlor");

// Exactly one closing "/"; an unknown folder stays unknown rather than becoming the root.
QString WithClosingSlash(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    QString trimmed = folder;
    while (trimmed.endsWith('/')) {
        trimmed.chop(1);
    }
    return trimmed + '/';
}

// A path below a folder that may be unknown.
QString Below(const QString& folder, const QString& relative) {
    return folder.isEmpty() ? QString() : folder + relative;
}

QString ProductFolderIn(const QString& specialFolder) {
    return WithClosingSlash(Below(WithClosingSlash(specialFolder), productFolderWord));
}

}  // namespace

TAppInfo AppInfo;
const std::unique_ptr<TLogThread> LogThread = std::make_unique<TLogThread>();
const bool IsWin2000Up = TCommonClass::IsWin2000OrLater();
const bool IsVistaUp = TCommonClass::IsVistaOrLater();
const bool UseHttps = GetServiceInfoUrl().toLower().startsWith(QLatin1String("https"));

namespace {

// The service information names the web application, whose pages get the bridge: it comes over
// https, and over plain http only from a server on this machine (the demo server), which the
// client asks only while it is the user's own (IsForeignLoopbackServer, at every request).
QUrl OverSafeScheme(QUrl address) {
    if (address.scheme().toLower() == u"http" && !TCommonClass::IsLoopbackHost(address.host())) {
        address.setScheme(QStringLiteral("https"));
    }
    return address;
}

// The machine's own address of the service information: HKLM "Software\Zephlor",
// "ServiceInfoUrl" (REG_SZ), an http or https address; empty when unset or unusable.
QString ConfiguredServiceInfoUrl() {
    try {
        const auto key = platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                                       "Software\\Zephlor", false);
        const auto value = key ? key->readString("ServiceInfoUrl") : std::nullopt;
        if (!value || value->empty()) {
            return {};
        }
        const QUrl address(QString::fromStdString(*value), QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        if (address.isValid() && !address.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            return OverSafeScheme(address).toString();
        }
    } catch (const platform::registry::RegistryError&) {
        // An unreadable hive leaves the built-in address.
    }
    return {};
}

}  // namespace

QString GetServiceInfoUrl() {
    const QString machineSetting = ConfiguredServiceInfoUrl();
    if (!machineSetting.isEmpty()) {
        return machineSetting;
    }
    const QString configured = qEnvironmentVariable("NEMRIX_SERVER_HOST");
    // A host, optionally with a port (a test server on a port of its own).
    QUrl address(QStringLiteral("http://") +
                     (configured.isEmpty() ? QStringLiteral("127.0.0.1") : configured),
                 QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty() || !address.path().isEmpty() ||
        !address.userInfo().isEmpty() || address.hasQuery() || address.hasFragment()) {
        address = QUrl();
        address.setScheme(QStringLiteral("http"));
        address.setHost(configured);
    }
    address.setPort(address.port(7880));
    address.setPath(QStringLiteral("/nemrix/os/windows/nemrix.json"));
    return OverSafeScheme(address).toString();
}

QString OneLineOSInfo() {
    return TCommonClass::GetOSInfo().replace(QLatin1String("\r\n"), QLatin1String(" "));
}

void FillAppInfo(TAppProgram program) {
    const bool isClient = program == TAppProgram::Client;
    const QString exeFile = QFile::decodeName(platform::process::ownExecutable().c_str());

    AppInfo.AppFolderName = productFolderWord;
    AppInfo.LogSubFolder = isClient ? QStringLiteral("log/nemrix") : QStringLiteral("log/launcher");
    AppInfo.ExePath = WithClosingSlash(QFileInfo(exeFile).path());
    AppInfo.ExeVersion = TCommonClass::GetFileVersionText(exeFile);
    if (isClient) {
        AppInfo.OSInfo = OneLineOSInfo();
    }
    AppInfo.LocalAppDataPath = ProductFolderIn(TCommonClass::GetLocalAppDataFolder());
    AppInfo.CommonAppDataPath = ProductFolderIn(TCommonClass::GetCommonAppDataFolder());
    AppInfo.DocumentsPath = ProductFolderIn(TCommonClass::GetDocumentsFolder());
    if (isClient) {
        AppInfo.CachePath = Below(AppInfo.LocalAppDataPath, QStringLiteral("cache/"));
        AppInfo.UserDataPath = Below(AppInfo.LocalAppDataPath, QStringLiteral("udata/"));
        AppInfo.ResourcesPath = Below(AppInfo.ExePath, QStringLiteral("plugin/resources"));
        AppInfo.ResourcesImgPath = Below(AppInfo.ExePath, QStringLiteral("plugin/resourcesImg"));
        AppInfo.LocalResourcesPath = Below(AppInfo.CachePath, QStringLiteral("nemrix/resources"));
    }
    LogThread->SetLogFolder(AppInfo.DocumentsPath + AppInfo.LogSubFolder);
}

void FinalizeGlobal() {
    LogThread->Terminate();
    AppInfo = TAppInfo{};
}
