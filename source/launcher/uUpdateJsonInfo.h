#pragma once
// The update manifest "update.json": which archives an installation needs, in download order.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One selected entry. Every name used as a path was checked when the manifest was read.
struct TUpdateEntry {
    QString Name;
    QString ZipName;    // relative to the update folder address and to the work folder
    QString UnzipName;  // relative to the unpacking folder
    QString UnzipPath;  // relative to the installation folder; empty: the folder itself
    bool Must = false;
    QString Sha256;  // lower-case hex of the archive, empty when the manifest gives none
};

// The version text ("a.b.c", empty without one) of a file.
using TFileVersionReader = std::function<QString(const QString& path)>;

class TUpdateJsonInfo {
public:
    explicit TUpdateJsonInfo(const QString& Url);

    QString Url;
    bool HasServiceAgent = false;
    std::vector<TUpdateEntry> Entries;
    // The reason of result -1, for the stop box and the error log.
    QString ErrorMessage;

    // 0 read (possibly nothing selected), 1 no "List", 2 "List" empty, -1 not readable or an
    // entry names an unsafe path. Adds every applicable target file to TargetFileList.
    int GetUpdateJsonInfo(const QByteArray& Body, const QString& InstallFolder,
                          QStringList& TargetFileList, int InstalledVer,
                          const TFileVersionReader& VersionOf);
    int GetUpdateJsonInfo(const QByteArray& Body, const QString& InstallFolder,
                          QStringList& TargetFileList, int InstalledVer);
};

// A relative path that stays below its base: no root, drive or "..", no empty or "." parts,
// no control characters; "\" counts as "/", blanks around it are dropped. The cleaned form with
// "/" separators; empty when the path is empty or refused.
QString SafeRelativePath(const QString& path);
