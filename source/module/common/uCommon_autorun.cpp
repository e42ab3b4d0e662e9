// Starting with the desktop session: an XDG autostart entry stands in for the Run key. The
// user's entry is the current user's key; the first system configuration folder's entry is
// the machine's.

#include "uCommon_autorun.h"
#include "uPathText.h"

#include "SpecialFolders.h"

#include <QFile>
#include <QSaveFile>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// An autostart name becomes a file name: it may not name a path.
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

QString EntryFileName(const QString& name) {
    return name + QLatin1String(".desktop");
}

fs::path UserAutostartFolder() {
    return platform::folders::roamingAppData() / "autostart";
}

fs::path SystemAutostartFolder() {
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    const QString first = dirs.section(u':', 0, 0);
    return QStringToPath(first.isEmpty() ? QStringLiteral("/etc/xdg") : first) / "autostart";
}

// The program path as one quoted argument of an Exec line: quoting first, then the escapes
// of a desktop entry's string value.
QString ExecArgument(const QString& exePath) {
    QString quoted;
    for (const QChar c : exePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\') {
            value += QLatin1String("\\\\");
        } else if (c == u'\n') {
            value += QLatin1String("\\n");
        } else if (c == u'\r') {
            value += QLatin1String("\\r");
        } else if (c == u'%') {
            value += QLatin1String("%%");
        } else {
            value += c;
        }
    }
    return value;
}

void WriteEntry(const fs::path& folder, const QString& name, const QString& exePath) {
    std::error_code error;
    fs::create_directories(folder, error);
    QSaveFile file(PathToQString(folder / QStringToPath(EntryFileName(name))));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    const QString entry =
        QStringLiteral(
            "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
            "X-GNOME-Autostart-enabled=true\n")
            .arg(QString(name).remove(u'\n').remove(u'\r'), ExecArgument(exePath));
    file.write(entry.toUtf8());
    file.commit();
}

void RemoveEntry(const fs::path& folder, const QString& name) {
    std::error_code error;
    fs::remove(folder / QStringToPath(EntryFileName(name)), error);
}

bool EntryExists(const fs::path& folder, const QString& name) {
    std::error_code error;
    return fs::exists(folder / QStringToPath(EntryFileName(name)), error);
}

}  // namespace

void TCommonClass::SetAutoRun(const QString& name, const QString& exePath, bool enable) {
    if (!IsPlainName(name)) {
        return;
    }
    if (enable) {
        WriteEntry(UserAutostartFolder(), name, exePath);
    } else {
        RemoveEntry(UserAutostartFolder(), name);
    }
    RemoveEntry(SystemAutostartFolder(), name);  // fails quietly without the rights
}

bool TCommonClass::IsAutoRun(const QString& name) {
    return IsPlainName(name) &&
           (EntryExists(UserAutostartFolder(), name) || EntryExists(SystemAutostartFolder(), name));
}
