#include "uUpdateWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

#include "TrustedFile.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uPathText.h"

namespace {

constexpr QFile::Permissions PrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Makes each missing folder of relative below base privately; a folder already there is taken
// only when no one but this user (or root) can have put or may change anything in it. Empty
// when the last folder is ready for writing, else why not.
QString MakePrivateFolders(const QString& base, const QStringList& relative) {
    if (base.isEmpty()) {
        return QStringLiteral("no folder");
    }
    TCommonClass::ForceDirectoriesSafe(base);
    QString folder = TCommonClass::IncludeTrailingSlash(base);
    for (const QString& part : relative) {
        folder += part + '/';
        std::string why;
        if (!QDir().mkdir(folder, PrivateFolder) &&
            !platform::files::isTrustedFolder(QStringToPath(folder), &why)) {
            return QString::fromStdString(why);
        }
    }
    return QFileInfo(folder).isWritable() ? QString() : folder + QStringLiteral(": not writable");
}

}  // namespace

void MakeUpdateFolder(const QString& base) {
    MakePrivateFolders(base, {QStringLiteral("update")});
}

QString MakeUpdateWorkFolder(const QString& kind, QString& error) {
    const QStringList relative{QStringLiteral("update"), kind, TCommonClass::GetTimeStampId()};
    QStringList refused;
    for (const QString& base : {AppInfo.CommonAppDataPath, AppInfo.LocalAppDataPath}) {
        const QString why = MakePrivateFolders(base, relative);
        if (why.isEmpty()) {
            return TCommonClass::IncludeTrailingSlash(base) + relative.join('/') + '/';
        }
        refused << why;
    }
    error = QStringLiteral("cannot make the work folder update/%1 in %2 or %3 (%4)")
                .arg(kind, AppInfo.CommonAppDataPath, AppInfo.LocalAppDataPath,
                     refused.join(QStringLiteral("; ")));
    return {};
}
