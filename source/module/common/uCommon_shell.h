#pragma once
// TCommonClass: the shell (uCommon_shell.cpp). Programs get an argument vector (parameters
// split as a command line, never run through a shell); an address is opened only when it is
// http or https.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIcon;
class QWidget;

namespace TCommonClass {

// Throws std::runtime_error when it cannot start file with administrator rights.
void RunAsAdmin(QWidget* window, const QString& file, const QString& parameters);
bool OpenFile(const QString& file, const QString& parameters = QString());
// Opens path with the desktop's default application for mimeType (the type the caller decided:
// nothing looks at the file again); false, logged, when there is none or it cannot start.
bool OpenAs(const QString& path, const QString& mimeType);
bool ShellOpen(QWidget* window, const QString& target);
// An http or https address, handed to the desktop's URL handler as one argument; anything else
// (a path, another scheme) is refused.
bool OpenUrl(const QString& address);
// One path a line: the file manager shows the files selected.
void ShowInExplorer(const QString& text);
void OpenFolderAndSelectFiles(const QStringList& paths);
// The chosen folder; std::nullopt when the user cancelled.
std::optional<QString> BrowseForFolder(QWidget* owner, const QString& title,
                                       const QString& initialFolder);
// Appends the icon of path (or of a folder) to imageList; its index, -1 when none.
int AddFileIcon(const QString& path, bool isFolder, QList<QIcon>& imageList);

}  // namespace TCommonClass
