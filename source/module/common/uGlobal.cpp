/*
 * Fills the program-wide record of folders and versions at the start and empties it at the end.
 * FillAppInfo derives the paths from the executable's location and the system's special folders,
 * and the helpers pass an unknown folder through as empty. It sets the log folder last, which
 * releases lines already waiting in LogThread. FinalizeGlobal stops the log thread before it
 * clears the record.
 */
#include "uGlobal.h"

#include <QFile>
#include <QFileInfo>

#include "Process.h"
#include "uCommon_folders.h"
#include "uCommon_system.h"

namespace {

const QString productFolderWord = QStringLiteral("Zephlor");

// Exactly one closing "/"; an unknown folder stays unknown rather than becoming the root.
QString WithClosingSlash(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    QString trimmed = folder;
    // All closing slashes go first, so "/data" and "/data//" both give "/data/"; the root "/" is
    // trimmed to nothing and comes back as "/".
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
        // The order matters: CachePath builds on LocalAppDataPath, and LocalResourcesPath below
        // builds on CachePath.
        AppInfo.CachePath = Below(AppInfo.LocalAppDataPath, QStringLiteral("cache/"));
        AppInfo.UserDataPath = Below(AppInfo.LocalAppDataPath, QStringLiteral("udata/"));
        AppInfo.ResourcesPath = Below(AppInfo.ExePath, QStringLiteral("plugin/resources"));
        AppInfo.ResourcesImgPath = Below(AppInfo.ExePath, QStringLiteral("plugin/resourcesImg"));
        AppInfo.LocalResourcesPath = Below(AppInfo.CachePath, QStringLiteral("nemrix/resources"));
    }
    LogThread->SetLogFolder(AppInfo.DocumentsPath + AppInfo.LogSubFolder);
}

void FinalizeGlobal() {
    // Blocks until the worker has finished. Termination is not undone, so Log returns false from
    // here on.
    LogThread->Terminate();
    AppInfo = TAppInfo{};
}
