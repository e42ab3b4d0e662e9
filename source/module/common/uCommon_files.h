#pragma once
// TCommonClass: file sizes, names, walks and checksums (uCommon_files.cpp).

#include <QString>
#include <QStringList>

namespace TCommonClass {

qint64 GetFileSize64(const QString& path);
bool IsFileInUse(const QString& path);
// path, or path with "(n)" before its extension when taken; "" when the first
// UniqueFileNameLimit numbers are all taken.
QString GetUniqueFileName(const QString& path);
inline constexpr int UniqueFileNameLimit = 10000;
QString GetTimeStampId();
QString GetRandomString(int count);
// Appends folder and the entries below it (hidden ones and links to folders left out) to
// paths, with the holding folder's name relative to folder's parent in folderNames;
// returns the number added.
int GetFolderFiles(const QString& folder, bool recursive, QStringList& paths,
                   QStringList& folderNames);
quint32 GetCheckSum(const QString& path);
// Copies a file or a folder tree over what is at to; 0 on success, else an errno value.
int ShellCopyFiles(const QString& from, const QString& to);

}  // namespace TCommonClass
