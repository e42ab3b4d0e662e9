#pragma once
// The desktop's default application for a MIME type, found as the desktop finds it: the
// "mimeapps.list" files of the XDG configuration and data folders (the current desktop's own
// first), then the applications that declare the type, and how to start one with a file.

#include <QString>
#include <QStringList>

#include <optional>

struct TDesktopApplication {
    QString Id;    // "name.desktop"
    QString Exec;  // the entry's command line, field codes kept
};

// The default application for mimeType: the first installed, startable one of the
// "Default Applications", else of the "Added Associations", else of the applications whose
// MimeType names it, less the "Removed Associations"; std::nullopt when there is none.
std::optional<TDesktopApplication> FindDefaultApplication(const QString& mimeType);

// The argument vector of exec for one file: "%f" and "%F" give the path, "%u" and "%U" its
// file URL, each as one argument; the other field codes give nothing. A command line without a
// field code gets the path last. Empty when exec is malformed.
QStringList DesktopCommand(const QString& exec, const QString& file);
