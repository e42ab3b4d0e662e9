// Operating-system description and version tests.

#include "uCommon.h"

#include <QFile>
#include <QTextStream>

#include <sys/utsname.h>

namespace {

// PRETTY_NAME of the os-release file, unquoted; empty when there is none.
QString OsReleasePrettyName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        QTextStream lines(&file);
        while (!lines.atEnd()) {
            const QString line = lines.readLine().trimmed();
            if (!line.startsWith(QLatin1String("PRETTY_NAME="))) {
                continue;
            }
            QString value = line.mid(12);
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front()) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

QString KernelRelease() {
    utsname names{};
    if (uname(&names) != 0) {
        return {};
    }
    return QString::fromUtf8(names.sysname) + u' ' + QString::fromUtf8(names.release);
}

}  // namespace

QString TCommonClass::GetOSInfo() {
    const QString distribution = OsReleasePrettyName();
    const QString kernel = KernelRelease();
    if (distribution.isEmpty()) {
        return kernel;
    }
    return kernel.isEmpty() ? distribution : distribution + QLatin1String(", ") + kernel;
}

// The version tests choose between the old and the modern ways of the program; every Linux
// system this runs on takes the modern ones.
bool TCommonClass::IsWin2000OrLater() {
    return true;
}

bool TCommonClass::IsVistaOrLater() {
    return true;
}
