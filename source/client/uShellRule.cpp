/*
 * Turns a path into a decision of action, target and reason, and starts nothing itself. Both
 * deciders first require IsSafeAbsolutePath, then look at the file on disk. A plain open shows the
 * folder of a runnable file, while an open with parameters demands an executable inside the
 * installation.
 */
#include "uShellRule.h"

#include "uBridgeImmediate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

TShellDecision Refuse(const QString& reason) {
    return {TShellAction::Refuse, {}, reason};
}

bool StartsWith(const QString& path, const QByteArray& magic) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

// The folder holds the file, after every link on either side is resolved.
bool IsInside(const QString& file, const QString& folder) {
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // A path that does not exist resolves to an empty string and fails. The added slash keeps
    // /opt/app2/x from counting as inside /opt/app.
    return !canonicalFile.isEmpty() && !canonicalFolder.isEmpty() &&
           canonicalFile.startsWith(QDir(canonicalFolder).absolutePath() + u'/');
}

}  // namespace

bool IsRunnableFile(const QString& path) {
    const QFileInfo info(path);
    // Execute bits on a folder only allow entering it, so folders leave here and DecideOpenShell
    // can open them.
    if (!info.isFile()) {
        return false;
    }
    // One sign is enough, so a script without execute bits still counts. The last literal is split
    // because E would extend the hex escape.
    return info.permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther) ||
           info.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0 || StartsWith(path, "#!") ||
           StartsWith(path,
                      "\x7f"
                      "ELF");
}

TShellDecision DecideOpenShell(const QString& path) {
    if (!IsSafeAbsolutePath(path)) {
        return Refuse(QStringLiteral("not an absolute path"));
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return Refuse(QStringLiteral("no such file or folder"));
    }
    if (IsRunnableFile(path)) {
        return {TShellAction::ShowFolder, info.absolutePath(),
                QStringLiteral("a program is not run")};
    }
    return {TShellAction::Open, info.absoluteFilePath(), {}};
}

TShellDecision DecideOpenShellWithParam(const QString& path, const QString& installFolder) {
    if (!IsSafeAbsolutePath(path)) {
        return Refuse(QStringLiteral("not an absolute path"));
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable()) {
        return Refuse(QStringLiteral("not a program"));
    }
    if (installFolder.isEmpty() || !IsInside(path, installFolder)) {
        return Refuse(QStringLiteral("not a program of the installation"));
    }
    return {TShellAction::Run, info.canonicalFilePath(), {}};
}
