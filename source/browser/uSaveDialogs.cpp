/*
 * Picks a starting folder, asks the user for a path and writes the file. RunSaveDialog stores the
 * chosen folder through the host, which lets a later SaveDialogFolder call start there. The host's
 * callbacks are optional, and a failed write is thrown, not returned.
 */
#include "uSaveDialogs.h"

#include "uCommon_folders.h"
#include "uProductInfo.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

QString SaveDialogFolder(const TPageWindowHost& host) {
    TCommonClass::ForceDirectoriesSafe(MyInfo.ReceivedFileFolder);
    const QString last = host.LastSaveFolder ? host.LastSaveFolder() : QString();
    // A remembered folder that has since been deleted is replaced by the received-files folder,
    // which is then remembered instead.
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        return last;
    }
    if (host.SetLastSaveFolder) {
        host.SetLastSaveFolder(MyInfo.ReceivedFileFolder);
    }
    return MyInfo.ReceivedFileFolder;
}

std::optional<QString> RunSaveDialog(QWidget* owner, const TPageWindowHost& host,
                                     const QString& proposed, const QString& extension) {
    const auto enableAll = [&host](bool on) {
        if (host.EnableAllWindows) {
            host.EnableAllWindows(on);
        }
    };
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("*.") + extension);
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    // Must be undone after exec on either outcome, or the windows would stay disabled.
    enableAll(false);
    // The dialog itself stays usable while its owner is disabled.
    dialog.setEnabled(true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    enableAll(true);
    if (!accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().first().trimmed();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    if (host.SetLastSaveFolder) {
        host.SetLastSaveFolder(QFileInfo(path).absolutePath());
    }
    return path;
}

// QSaveFile replaces the target only at commit, so a failed write leaves an existing file as it
// was.
void WriteFileBytes(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

void WriteTextLines(const QString& path, const QString& text) {
    QString body;
    // CR LF comes first so that it counts as one break: "a\r\nb\n" becomes "a\r\nb\r\n".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A text that ends with a line break has no further line after it.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (const QString& line : lines) {
        body += line + QStringLiteral("\r\n");
    }
    // Byte order mark of UTF-16 little-endian; each unit follows low byte first, so U+AC00 is
    // written as 00 AC. An empty text leaves just the mark.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : body) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    WriteFileBytes(path, bytes);
}
