#include "uShellRule.h"

#include "uBridgeImmediate.h"

#include "TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace {

const QString FolderType = QStringLiteral("inode/directory");

TShellDecision Refuse(const QString& reason) {
    return {TShellAction::Refuse, {}, reason, {}, {}};
}

TShellDecision ShowFolderOf(const QFileInfo& file, const QString& reason) {
    return {TShellAction::ShowFolder, file.absolutePath(), reason, {}, FolderType};
}

bool StartsWith(const QString& path, const QByteArray& magic) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

// Types whose handler shows what it opens; a name ending in "/" stands for its whole family.
constexpr QLatin1StringView ViewerTypes[] = {
    QLatin1StringView("image/"),     QLatin1StringView("audio/"),
    QLatin1StringView("video/"),     QLatin1StringView("application/pdf"),
    QLatin1StringView("text/plain"),
};
// Members of those families whose handler may run what the file holds or fetch what it names
// (EPS is a PostScript program).
constexpr QLatin1StringView NonViewerTypes[] = {
    QLatin1StringView("image/svg+xml"),
    QLatin1StringView("image/svg+xml-compressed"),
    QLatin1StringView("image/x-eps"),
    QLatin1StringView("image/x-bzeps"),
    QLatin1StringView("image/x-gzeps"),
    QLatin1StringView("audio/x-mpegurl"),
    QLatin1StringView("audio/mpegurl"),
    QLatin1StringView("audio/x-scpls"),
    QLatin1StringView("audio/x-ms-asx"),
    QLatin1StringView("video/vnd.mpegurl"),
    QLatin1StringView("application/vnd.apple.mpegurl"),
};

// The programs the page may start, each with its one argument form, relative to the
// installation: the remote-support server's stop, as the client runs it.
struct TPageProgram {
    QLatin1StringView Program;
    QLatin1StringView Parameters;
};
constexpr TPageProgram PagePrograms[] = {
    {QLatin1StringView("plugin/Rovinta/PluginServer/RovintaServer"), QLatin1StringView("/stop")},
};

}  // namespace

bool IsRunnableFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return false;
    }
    return info.permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther) ||
           info.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0 || StartsWith(path, "#!") ||
           StartsWith(path,
                      "\x7f"
                      "ELF");
}

bool IsViewerType(const QString& mimeType) {
    for (const QLatin1StringView type : NonViewerTypes) {
        if (mimeType == type) {
            return false;
        }
    }
    for (const QLatin1StringView type : ViewerTypes) {
        if (type.endsWith(u'/') ? mimeType.startsWith(type) : mimeType == type) {
            return true;
        }
    }
    return false;
}

TShellDecision DecideOpenShell(const QString& path) {
    if (!IsSafeAbsolutePath(path)) {
        return Refuse(QStringLiteral("not an absolute path"));
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return Refuse(QStringLiteral("no such file or folder"));
    }
    if (info.isDir()) {
        return {TShellAction::Open, info.absoluteFilePath(), {}, {}, FolderType};
    }
    if (IsRunnableFile(path)) {
        return ShowFolderOf(info, QStringLiteral("a program is not run"));
    }
    // Name and content must both say a viewer's type; the file is opened as what its content
    // says, by that type's application, so that no opener decides again.
    const QMimeDatabase types;
    const QString byName = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
    const QString byContent = types.mimeTypeForFile(info, QMimeDatabase::MatchContent).name();
    if (!IsViewerType(byName) || !IsViewerType(byContent)) {
        return ShowFolderOf(info,
                            QStringLiteral("not opened, type %1 (%2)").arg(byName, byContent));
    }
    return {TShellAction::Open, info.absoluteFilePath(), {}, {}, byContent};
}

TShellDecision DecideOpenShellWithParam(const QString& path, const QString& parameters,
                                        const QString& installFolder) {
    if (!IsSafeAbsolutePath(path)) {
        return Refuse(QStringLiteral("not an absolute path"));
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable() || installFolder.isEmpty()) {
        return Refuse(QStringLiteral("not a program"));
    }
    const QStringList words = QProcess::splitCommand(parameters);
    for (const TPageProgram& entry : PagePrograms) {
        const QFileInfo program(QDir(installFolder).filePath(entry.Program));
        if (program.canonicalFilePath() != info.canonicalFilePath()) {
            continue;
        }
        const QStringList form = QString(entry.Parameters).split(u' ', Qt::SkipEmptyParts);
        if (words != form) {
            return Refuse(QStringLiteral("not the parameters of this program"));
        }
        // The plug-in is the vendor's: run only what root or the user installed.
        std::string why;
        if (!platform::files::isTrustedExecutable(
                QFile::encodeName(info.canonicalFilePath()).toStdString(), &why)) {
            return Refuse(QStringLiteral("not trusted, ") + QString::fromStdString(why));
        }
        return {TShellAction::Run, info.canonicalFilePath(), {}, form, {}};
    }
    return Refuse(QStringLiteral("not a program the page may start"));
}
