// Shell operations: starting programs, opening files, folders and addresses, choosing a folder.
// Programs always get an argument vector; nothing is run through a shell.

#include "uCommon_shell.h"
#include "uDesktopApplication.h"
#include "uGlobal.h"
#include "uPathText.h"

#include "Process.h"
#include "UserAccount.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <stdexcept>

namespace {

// The error pointer may be null, and its target is written only on failure, so callers can preset
// a message.
bool StartProgram(const QString& program, const QStringList& arguments, QString* error) {
    std::vector<std::string> args;
    args.reserve(arguments.size());
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    std::string failure;
    if (platform::process::start({QStringToPath(program), std::move(args)}, &failure)) {
        return true;
    }
    if (error != nullptr) {
        *error = QString::fromStdString(failure);
    }
    return false;
}

// Hands a document, folder or web address to the desktop's opener.
bool OpenWithDesktop(const QString& target, QString* error) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("no xdg-open to open ") + target;
        }
        return false;
    }
    // Success here means that xdg-open was started, not that it managed to open the target.
    return StartProgram(opener, {target}, error);
}

// Both a host and an http or https scheme are required, so a bare name such as "readme.txt" is not
// an address and OpenTarget goes on to treat it as a path.
bool IsWebAddress(const QString& text) {
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The isFile test matters because folders usually carry the execute bit too, where it means
// permission to enter.
bool IsExecutableFile(const QFileInfo& info) {
    return info.isFile() && info.isExecutable();
}

// Runs a program with its parameters, or opens a file, folder or web address; anything else
// (another scheme, a missing path) is refused.
bool OpenTarget(const QString& file, const QString& parameters, QString* error) {
    // An address is never looked up as a path: "https://host/x" could name "./https:/host/x".
    if (IsWebAddress(file)) {
        return OpenWithDesktop(QUrl(file).toString(QUrl::FullyEncoded), error);
    }
    const QFileInfo info(file);
    // This must come before the exists() test: a file with the execute bit is run, any other
    // existing file or folder goes to the desktop's opener. The parameters reach only a program;
    // splitCommand keeps quoted parts together, so -a "b c" becomes two arguments, -a and b c.
    if (IsExecutableFile(info)) {
        return StartProgram(info.absoluteFilePath(), QProcess::splitCommand(parameters), error);
    }
    if (info.exists()) {
        return OpenWithDesktop(info.absoluteFilePath(), error);
    }
    if (error != nullptr) {
        *error = QStringLiteral("neither a file nor an http or https address: ") + file;
    }
    return false;
}

}  // namespace

// Nothing is elevated here: the program starts only if this process already runs as root. Unlike
// the other openers, this one reports failure by throwing std::runtime_error.
void TCommonClass::RunAsAdmin(QWidget* /*window*/, const QString& file, const QString& parameters) {
    if (platform::user::effectiveUid() != 0) {
        throw std::runtime_error("Starting " + file.toStdString() +
                                 " with administrator rights is not supported on this platform");
    }
    QString error;
    if (!StartProgram(file, QProcess::splitCommand(parameters), &error)) {
        throw std::runtime_error("Cannot start " + file.toStdString() + ": " + error.toStdString());
    }
}

bool TCommonClass::OpenFile(const QString& file, const QString& parameters) {
    QString error;
    if (OpenTarget(file, parameters, &error)) {
        return true;
    }
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("TCommonClass.OpenFile Error: ") + error);
    return false;
}

// Looks up the default application for mimeType, builds its command line for path and starts it.
// An empty command stands for two cases, no application or an unusable Exec line, and the error
// text is chosen for them in advance.
bool TCommonClass::OpenAs(const QString& path, const QString& mimeType) {
    const auto application = FindDefaultApplication(mimeType);
    const QStringList command =
        application ? DesktopCommand(application->Exec, path) : QStringList();
    QString error = application ? QStringLiteral("unusable command line in ") + application->Id
                                : QStringLiteral("no application for ") + mimeType;
    if (!command.isEmpty()) {
        // A command with a slash is taken as a path; a bare name is searched for in PATH.
        const QString program = command.first().contains(u'/')
                                    ? command.first()
                                    : QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty() && StartProgram(program, command.mid(1), &error)) {
            return true;
        }
        // Reading application->Id is valid here because a command that is not empty exists only
        // when an application was found. If the start itself failed, StartProgram has already
        // replaced the error text.
        if (program.isEmpty()) {
            error = QStringLiteral("no program ") + command.first() + QStringLiteral(" of ") +
                    application->Id;
        }
    }
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TCommonClass.OpenAs Error: ") + error +
                                                QStringLiteral(": ") + path);
    return false;
}

// Takes the same route as OpenFile, so an executable target is run, but a failure shows only in
// the return value and is not logged.
bool TCommonClass::ShellOpen(QWidget* /*window*/, const QString& target) {
    return OpenTarget(target, QString(), nullptr);
}

// Accepts web addresses only: unlike ShellOpen, it cannot start a program or open a local file.
bool TCommonClass::OpenUrl(const QString& address) {
    return IsWebAddress(address) &&
           OpenWithDesktop(QUrl(address).toString(QUrl::FullyEncoded), nullptr);
}

void TCommonClass::ShowInExplorer(const QString& text) {
    const QStringList lines =
        text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // Two or more lines are passed on without checking that they exist. A single line must name an
    // existing file; a folder or ordinary text does nothing.
    if (lines.size() >= 2) {
        OpenFolderAndSelectFiles(lines);
    } else if (lines.size() == 1 && QFileInfo(lines.first()).isFile()) {
        OpenFolderAndSelectFiles(lines);
    }
}

void TCommonClass::OpenFolderAndSelectFiles(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    QStringList uris;
    // ShowItems expects URIs, so relative paths are made absolute first.
    for (const QString& path : paths) {
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    }
    // The file manager's own interface selects the files; without one, open the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The call blocks the calling thread for up to 5 seconds.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // An error reply, which also stands for a timeout or a missing file manager service, leads to
    // the fallback. It opens only the folder of the first path, even when the others lie
    // elsewhere.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        OpenWithDesktop(QFileInfo(paths.first()).absolutePath(), nullptr);
    }
}

std::optional<QString> TCommonClass::BrowseForFolder(QWidget* owner, const QString& title,
                                                     const QString& initialFolder) {
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty initial folder and a lone "/" are ignored, leaving the dialog at its default
    // directory.
    if (initialFolder.size() > 1) {
        dialog.setDirectory(initialFolder);
    }
    if (owner != nullptr) {
        dialog.move(owner->frameGeometry().topLeft());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

// Returns the index of the icon just added: with three icons in the list, the new one gets 3.
// Equal paths are not merged, so each successful call adds an entry. With isFolder set, the path
// need not exist.
int TCommonClass::AddFileIcon(const QString& path, bool isFolder, QList<QIcon>& imageList) {
    static const QFileIconProvider provider;
    const QFileInfo info(path);
    const QIcon icon = isFolder || info.isDir() ? provider.icon(QAbstractFileIconProvider::Folder)
                                                : provider.icon(info);
    if (icon.isNull()) {
        // With no icon the list stays unchanged, so indexes handed out earlier remain valid.
        return -1;
    }
    imageList << icon;
    return static_cast<int>(imageList.size() - 1);
}
