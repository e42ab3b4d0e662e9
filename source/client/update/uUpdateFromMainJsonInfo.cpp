/*
 * Turns the manifest text into four parallel lists and decides for each applying entry whether its
 * file needs replacing. GetUpdateFromMainJsonInfo walks the entries with helpers that read one
 * member each, some of which throw on a bad value. A single catch turns those exceptions into a
 * logged error, empty lists and false. New results are gathered in local lists and stored together
 * at the end, so an index from IndexOfName fits all four.
 */
#include "uUpdateFromMainJsonInfo.h"

#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uGlobal.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// A missing member and one that is not a string both give an empty text, so callers need one test
// for the two cases.
QString Member(const QJsonObject& entry, const char* name) {
    return entry.value(QLatin1String(name)).toString().trimmed();
}

// A name used as a path below a folder; empty names are allowed where optional.
QString CheckedPath(const QJsonObject& entry, const char* name, bool optional) {
    const QString value = Member(entry, name);
    if (value.isEmpty() && optional) {
        return value;
    }
    // An empty result means the path was refused, so an optional empty value has to return before
    // this call.
    const QString safe = TCommonClass::SafeRelativePath(value);
    if (safe.isEmpty()) {
        throw std::runtime_error(std::string("\"") + name +
                                 "\" is not a safe relative path: " + value.toStdString());
    }
    return safe;
}

QString CheckedSha256(const QJsonObject& entry) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString value = Member(entry, "Sha256");
    if (!hex.match(value).hasMatch()) {
        throw std::runtime_error("\"Sha256\" is missing or not 64 hexadecimal digits");
    }
    // One spelling for the digest, so that later text comparisons do not depend on the manifest's
    // letter case.
    return value.toLower();
}

// A missing or null member gives 0, which applies to every installed version from 0 up. A JSON
// number that is no whole 32-bit value, such as 2.5, becomes -1 and its entry is skipped, while
// the text "2.5" throws and refuses the manifest.
qint32 RequiredVer(const QJsonObject& entry) {
    const QJsonValue value = entry.value(QLatin1String("RequiredVer"));
    if (value.isUndefined() || value.isNull()) {
        return 0;
    }
    if (value.isDouble()) {
        return value.toInt(-1);
    }
    bool ok = false;
    const qint32 number = value.toString().trimmed().toInt(&ok);
    if (!ok) {
        throw std::runtime_error("\"RequiredVer\" is not a whole number");
    }
    return number;
}

// Anything but true, "true" or "Y", in either letter case, counts as not required; a number such
// as 1 reads as an empty text and gives false.
bool MustOf(const QJsonObject& entry) {
    const QJsonValue value = entry.value(QLatin1String("Must"));
    if (value.isBool()) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TUpdateFromMainJsonInfo::TUpdateFromMainJsonInfo(TVersionReader versionOf, TLog log)
    : FVersionOf(std::move(versionOf)), FLog(std::move(log)) {
    // Calling an empty std::function throws, so an unset reader is replaced before the first use.
    if (!FVersionOf) {
        FVersionOf = &TCommonClass::GetFileVersionText;
    }
}

// With neither a given log nor a log thread the line is dropped.
void TUpdateFromMainJsonInfo::Log(const QString& category, const QString& line) const {
    if (FLog) {
        FLog(category, line);
    } else if (LogThread) {
        LogThread->Log(category, line);
    }
}

bool TUpdateFromMainJsonInfo::GetUpdateFromMainJsonInfo(const QString& manifest,
                                                        qint32 installedVer,
                                                        const QString& programFolder) {
    if (manifest.isEmpty()) {
        Log(QStringLiteral("ERROR"), QStringLiteral("GetUpdateFromMainJsonInfo : Empty Data"));
        return false;
    }
    try {
        const QJsonDocument document = QJsonDocument::fromJson(manifest.toUtf8());
        // Text that does not parse gives a null document, which fails this test too.
        if (!document.isObject()) {
            throw std::runtime_error("the manifest is no JSON object");
        }
        const QJsonValue list = document.object().value(QLatin1String("List"));
        // A manifest without List is logged as an event rather than an error, and the lists keep
        // what they held before the call.
        if (list.isUndefined()) {
            Log(QStringLiteral("EVENT"),
                QStringLiteral("GetUpdateFromMainJsonInfo : Not Exist Section : List"));
            return false;
        }
        if (!list.isArray()) {
            throw std::runtime_error("\"List\" is not a list");
        }
        if (list.toArray().isEmpty()) {
            Log(QStringLiteral("EVENT"),
                QStringLiteral("GetUpdateFromMainJsonInfo : Empty Section : List"));
            return false;
        }
        QStringList names, flags, zipNames, digests;
        const QString folder = TCommonClass::IncludeTrailingSlash(programFolder);
        for (const QJsonValue& item : list.toArray()) {
            if (!item.isObject()) {
                throw std::runtime_error("an entry of \"List\" is not an object");
            }
            const QJsonObject entry = item.toObject();
            // The checks come before the version test, so a bad entry refuses the manifest even
            // when it would not apply here.
            const QString name = CheckedPath(entry, "Name", false);
            const QString zipName = CheckedPath(entry, "ZipName", false);
            const QString unzipName = CheckedPath(entry, "UnzipName", false);
            const QString unzipPath = CheckedPath(entry, "UnzipPath", true);
            const QString digest = CheckedSha256(entry);
            const qint32 required = RequiredVer(entry);
            // With installedVer 10, an entry requiring 12 is skipped and one requiring 10 stays.
            if (required == -1 || installedVer < required) {
                continue;
            }
            Log(QStringLiteral("EVENT"),
                QStringLiteral("GetUpdateFromMainJsonInfo InstallVer : %1, %2")
                    .arg(installedVer)
                    .arg(required));
            // For the folder /opt/app/, UnzipPath bin and UnzipName tool give /opt/app/bin/tool;
            // without UnzipPath the file lies directly in the folder.
            const QString target =
                folder + (unzipPath.isEmpty() ? QString() : unzipPath + '/') + unzipName;
            const QString version = Member(entry, "Version");
            const bool must = MustOf(entry);
            QString flag;
            // An existing file is judged by its version alone, and Must changes nothing but the
            // log label. A missing file has no version to compare, so Must decides: Y when
            // required, otherwise N.
            if (QFileInfo::exists(target)) {
                const QString fileVersion = FVersionOf(target);
                flag = TCommonClass::IsNewerVersion(fileVersion, version) ? QStringLiteral("Y")
                                                                          : QStringLiteral("N");
                Log(QStringLiteral("EVENT"),
                    QStringLiteral("GetUpdateFromMainJsonInfo %1 : ").arg(must ? "Ver1" : "Ver3") +
                        target + QStringLiteral(" : ") + fileVersion + QStringLiteral(", ") +
                        version);
            } else {
                flag = must ? QStringLiteral("Y") : QStringLiteral("N");
                Log(QStringLiteral("EVENT"),
                    QStringLiteral("GetUpdateFromMainJsonInfo %1 : ").arg(must ? "Ver2" : "Ver4") +
                        target + QStringLiteral(" : ") + version);
            }
            // Entries flagged N are kept as well, and the four appends must stay together to keep
            // the indexes aligned.
            names << name;
            flags << flag;
            zipNames << zipName;
            digests << digest;
        }
        Names = names;
        NeedUpdate = flags;
        ZipNames = zipNames;
        Sha256s = digests;
        return true;
    } catch (const std::exception& error) {
        // The throw came before the new lists were stored, so what is cleared here is the result
        // of an earlier call.
        Names.clear();
        NeedUpdate.clear();
        ZipNames.clear();
        Sha256s.clear();
        Log(QStringLiteral("ERROR"),
            QStringLiteral("GetUpdateFromMainJsonInfo Error: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

int TUpdateFromMainJsonInfo::IndexOfName(const QString& name) const {
    return Names.indexOf(name);
}
