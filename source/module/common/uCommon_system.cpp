// Operating-system description, version tests, user, language and memory.

#include "uCommon_system.h"
#include "uGlobal.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include "SystemInfo.h"
#include "UserAccount.h"

#include <algorithm>
#include <map>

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
    return QString::fromUtf8(platform::system::kernelRelease());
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

bool TCommonClass::IsWinXPOrLater() {
    return true;
}

bool TCommonClass::IsVistaOrLater() {
    return true;
}

bool TCommonClass::IsWin7OrLater() {
    return true;
}

bool TCommonClass::IsWin8OrLater() {
    return true;
}

QString TCommonClass::GetLocalUserName() {
    if (const auto account = platform::user::accountOf(platform::user::realUid())) {
        return QString::fromLocal8Bit(account->name);
    }
    return qEnvironmentVariable("USER");
}

QString TCommonClass::GetSystemLanguageName() {
    const QLocale system = QLocale::system();
    return QLocale::languageToString(system.language()) + QLatin1String(" (") +
           QLocale::territoryToString(system.territory()) + u')';
}

namespace {

// The languages the diagnostic text knows by their Windows names: the three-letter abbreviation
// (the language's two letters and one for the country) and the language id.
struct TKnownLanguage {
    QLocale::Language language;
    QLocale::Territory territory;  // AnyTerritory: every territory
    const char* abbreviation;
    int id;
};

const TKnownLanguage* FindKnownLanguage(const QLocale& locale) {
    static const TKnownLanguage table[] = {
        {QLocale::Korean, QLocale::AnyTerritory, "KOR", 1042},
        {QLocale::Japanese, QLocale::AnyTerritory, "JPN", 1041},
        {QLocale::English, QLocale::UnitedStates, "ENU", 1033},
        {QLocale::English, QLocale::UnitedKingdom, "ENG", 2057},
        {QLocale::English, QLocale::Australia, "ENA", 3081},
        {QLocale::English, QLocale::Canada, "ENC", 4105},
        {QLocale::Chinese, QLocale::Taiwan, "CHT", 1028},
        {QLocale::Chinese, QLocale::HongKong, "ZHH", 3076},
        {QLocale::Chinese, QLocale::AnyTerritory, "CHS", 2052},
        {QLocale::German, QLocale::AnyTerritory, "DEU", 1031},
        {QLocale::French, QLocale::AnyTerritory, "FRA", 1036},
        {QLocale::Spanish, QLocale::AnyTerritory, "ESN", 3082},
        {QLocale::Portuguese, QLocale::Brazil, "PTB", 1046},
        {QLocale::Portuguese, QLocale::AnyTerritory, "PTG", 2070},
        {QLocale::Russian, QLocale::AnyTerritory, "RUS", 1049},
        {QLocale::Vietnamese, QLocale::AnyTerritory, "VIT", 1066},
    };
    for (const TKnownLanguage& entry : table) {
        if (entry.language == locale.language() &&
            (entry.territory == QLocale::AnyTerritory || entry.territory == locale.territory())) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

QString TCommonClass::GetSystemLanguageAbbr() {
    const QLocale system = QLocale::system();
    if (const TKnownLanguage* known = FindKnownLanguage(system)) {
        return QString::fromLatin1(known->abbreviation);
    }
    return QLocale::languageToCode(system.language(), QLocale::ISO639Part2).toUpper().left(4);
}

int TCommonClass::GetSystemDefaultLangID() {
    const TKnownLanguage* known = FindKnownLanguage(QLocale::system());
    return known ? known->id : 0;
}

// There is no Internet Explorer on Linux.
QString TCommonClass::GetIEVersion() {
    return {};
}

namespace {

// The "Name:   value kB" lines of a /proc file, in bytes.
std::map<QByteArray, quint64> ReadKilobyteFields(const QString& path) {
    std::map<QByteArray, quint64> fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return fields;
    }
    // /proc files report no size, so read to the end instead of testing for it.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 3 && parts[2] == "kB" && parts[0].endsWith(':')) {
            fields[parts[0].chopped(1)] = parts[1].toULongLong() * 1024;
        }
    }
    return fields;
}

}  // namespace

// The page file's part is played by swap: its totals add physical memory and swap, as the
// commit limit does.
TMemoryStatus TCommonClass::GetMemoryStatus() {
    auto memory = ReadKilobyteFields(QStringLiteral("/proc/meminfo"));
    auto self = ReadKilobyteFields(QStringLiteral("/proc/self/status"));
    TMemoryStatus status;
    status.TotalPhys = memory["MemTotal"];
    status.AvailPhys = memory["MemAvailable"];
    status.TotalPageFile = status.TotalPhys + memory["SwapTotal"];
    status.AvailPageFile = status.AvailPhys + memory["SwapFree"];
    constexpr quint64 UserAddressSpace = quint64{1} << 47;
    status.TotalVirtual = std::min<quint64>(
        platform::system::addressSpaceLimit().value_or(UserAddressSpace), UserAddressSpace);
    const quint64 used = self["VmSize"];
    status.AvailVirtual = status.TotalVirtual > used ? status.TotalVirtual - used : 0;
    return status;
}

// Input-method conversion modes have no portable control on Linux (the input method framework
// decides); the calls are logged and change nothing.
void TCommonClass::SetImeNative(QWidget* /*window*/) {
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("TCommonClass.SetImeNative: not supported on this platform"));
}

void TCommonClass::SetImeAlphaNumeric(QWidget* /*window*/) {
    LogThread->Log(
        QStringLiteral("EVENT"),
        QStringLiteral("TCommonClass.SetImeAlphaNumeric: not supported on this platform"));
}
