#pragma once
// The save dialogs the page's native windows open (a text from the page, the JPEG of the image
// window or the handwriting pad) and what they need of the client around them.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct TPageWindowHost {
    // Runs a script in the main browser's main frame (where the page callbacks live).
    std::function<void(const QString& script)> RunMainScript;
    // Enables or disables every client window, the main window included.
    std::function<void(bool enabled)> EnableAllWindows;
    // The folder the last save went to; empty at the start.
    std::function<QString()> LastSaveFolder;
    std::function<void(const QString& folder)> SetLastSaveFolder;
};

// The folder a save dialog starts in: the last save folder when it still exists, else the
// received-files folder (made when missing); it becomes the last save folder.
QString SaveDialogFolder(const TPageWindowHost& host);

// The save dialog with the overwrite question, offering files of extension ("txt", "jpg"),
// starting at proposed. Every client window is disabled while it is open and enabled again
// however it ends. The chosen path, trimmed; std::nullopt when the user cancelled. A chosen
// path makes its folder the last save folder.
std::optional<QString> RunSaveDialog(QWidget* owner, const TPageWindowHost& host,
                                     const QString& proposed, const QString& extension);

// Writes text as UTF-16 little-endian with its byte-order mark, every line (split at CR LF, CR
// or LF) ended by CR LF; an existing file is replaced. Throws std::runtime_error naming the
// file when it cannot be written.
void WriteTextLines(const QString& path, const QString& text);
// Writes data to path, replacing the file; throws std::runtime_error naming the file.
void WriteFileBytes(const QString& path, const QByteArray& data);
