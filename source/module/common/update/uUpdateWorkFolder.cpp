#include "uUpdateWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uGlobal.h"

namespace {

// Makes each missing folder of relative below base privately; false when one cannot be made.
bool MakePrivateFolders(const QString& base, const QStringList& relative) {
    if (base.isEmpty()) {
        return false;
    }
    TCommonClass::ForceDirectoriesSafe(base);
    QString folder = TCommonClass::IncludeTrailingSlash(base);
    for (const QString& part : relative) {
        folder += part + '/';
        if (!QFileInfo(folder).isDir() &&
            !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            return false;
        }
    }
    return QFileInfo(folder).isWritable();
}

}  // namespace

QString MakeUpdateWorkFolder(const QString& kind, QString& error) {
    const QStringList relative{QStringLiteral("update"), kind, TCommonClass::GetTimeStampId()};
    for (const QString& base : {AppInfo.CommonAppDataPath, AppInfo.LocalAppDataPath}) {
        if (MakePrivateFolders(base, relative)) {
            return TCommonClass::IncludeTrailingSlash(base) + relative.join('/') + '/';
        }
    }
    error = QStringLiteral("cannot make the work folder update/%1 in %2 or %3")
                .arg(kind, AppInfo.CommonAppDataPath, AppInfo.LocalAppDataPath);
    return {};
}
