#pragma once
// TCommonClass: file sizes, names, walks and checksums (uCommon_files.cpp).

#include <QString>
#include <QStringList>

#include <filesystem>

namespace TCommonClass {

qint64 GetFileSize64(const QString& path);
bool IsFileInUse(const QString& path);
// path, or path with "(n)" before its extension when taken; "" when the first
// UniqueFileNameLimit numbers are all taken.
QString GetUniqueFileName(const QString& path);
// The same on a file-system path: its bytes are kept, valid UTF-8 or not. Empty when all taken.
std::filesystem::path GetUniqueFileName(const std::filesystem::path& path);
inline constexpr int UniqueFileNameLimit = 10000;
QString GetTimeStampId();
QString GetRandomString(int count);
// Appends folder and the entries below it (hidden ones and links to folders left out) to
// paths, with the holding folder's name relative to folder's parent in folderNames;
// returns the number added.
int GetFolderFiles(const QString& folder, bool recursive, QStringList& paths,
                   QStringList& folderNames);
quint32 GetCheckSum(const QString& path);
quint32 GetCheckSum(const std::filesystem::path& path);
// Copies a file or a folder tree over what is at to; 0 on success, else an errno value.
int ShellCopyFiles(const QString& from, const QString& to);

}  // namespace TCommonClass
