#pragma once
// TCommonClass: special folders and folder handling (uCommon_folders.cpp).

#include <QString>

class QWidget;

// Special folder ids.
constexpr int CSIDL_DESKTOP = 0x00, CSIDL_PERSONAL = 0x05, CSIDL_DESKTOPDIRECTORY = 0x10,
              CSIDL_APPDATA = 0x1A, CSIDL_LOCAL_APPDATA = 0x1C, CSIDL_COMMON_APPDATA = 0x23;

namespace TCommonClass {

// Special folders (no closing separator; empty on failure). folderId: the CSIDL_ values
// above; GetSpecialFolderLocation ends the path with "/".
QString GetSpecialFolderPath(int folderId, bool create);
QString GetSpecialFolderLocation(QWidget* ownerWindow, int folderId);
QString GetLocalAppDataFolder();
QString GetCommonAppDataFolder();
QString GetDocumentsFolder(bool create = false);

// Files and folders
void ForceDirectoriesSafe(const QString& folder);
void DeleteFolder(const QString& folder);
QString GetFileVersionText(const QString& path);

}  // namespace TCommonClass
