/*
 * Turns the bytes of an update manifest into a list of archives to fetch, refusing the whole
 * manifest when one field is malformed. The small member readers throw on a wrong type or range,
 * and the two public entry points catch this and hand back an error text, so no exception for bad
 * input leaves them. The selection runs in two passes: the first reads and checks every entry, the
 * second compares versions and looks at the disk. Results stay in the object's public fields for
 * the caller to read after the call.
 */
#include "uUpdateJsonInfo.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uGlobal.h"

namespace {

using json = nlohmann::json;

const QString ServiceAgentName = QStringLiteral("nemrixServiceAgent");

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

// A missing member and a JSON null both read as empty text, so callers that need a value must test
// for empty themselves. A number or other type throws instead of being converted.
QString TextMember(const json& entry, const char* name) {
    const auto found = entry.find(name);
    if (found == entry.end() || found->is_null()) {
        return {};
    }
    if (!found->is_string()) {
        throw std::runtime_error(std::string("\"") + name + "\" is not a text");
    }
    return QString::fromStdString(found->get<std::string>());
}

// The caller's missing value stands in for an absent or null member. The parser stores
// non-negative whole numbers as unsigned and negative ones as signed, so the range test needs both
// branches. A value written 1.0 is a float and is refused.
int IntegerMember(const json& entry, const char* name, int missing) {
    const auto found = entry.find(name);
    if (found == entry.end() || found->is_null()) {
        return missing;
    }
    if (!found->is_number_integer()) {
        throw std::runtime_error(std::string("\"") + name + "\" is not a whole number");
    }
    // A number beyond int would wrap into another one (4294967296 into 0).
    const bool inRange = found->is_number_unsigned()
                             ? found->get<std::uint64_t>() <=
                                   static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                             : found->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                   found->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!inRange) {
        throw std::runtime_error(std::string("\"") + name + "\" is out of range");
    }
    return found->get<int>();
}

// Absent or null counts as false, so an entry without "Must" is never fetched merely because its
// file is missing.
bool BoolMember(const json& entry, const char* name) {
    const auto found = entry.find(name);
    if (found == entry.end() || found->is_null()) {
        return false;
    }
    if (!found->is_boolean()) {
        throw std::runtime_error(std::string("\"") + name + "\" is not true or false");
    }
    return found->get<bool>();
}

// SafeRelativePath gives empty both for an empty path and for a refused one, so the original value
// is looked at again to tell them apart. With emptyAllowed, "  " passes as empty while "../x"
// still throws.
QString CheckedPath(const QString& value, const char* name, bool emptyAllowed) {
    const QString safe = SafeRelativePath(value);
    if (safe.isEmpty() && !(emptyAllowed && value.trimmed().isEmpty())) {
        throw std::runtime_error(std::string("\"") + name +
                                 "\" is not a safe relative path: " + value.toStdString());
    }
    return safe;
}

// The pattern is anchored, so 63 or 65 digits fail, as do blanks around the digits. Lower-casing
// gives one form to compare against, whatever case the manifest used.
QString CheckedSha256(const QString& value, const char* name, bool emptyAllowed) {
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    if (value.isEmpty() && !emptyAllowed) {
        throw std::runtime_error(std::string("\"") + name + "\" is missing");
    }
    if (!value.isEmpty() && !hex.match(value).hasMatch()) {
        throw std::runtime_error(std::string("\"") + name + "\" is not 64 hexadecimal digits");
    }
    return value.toLower();
}

json ParseManifest(const QByteArray& Body) {
    // The length comes from the array, not from a closing zero byte. Malformed or empty input
    // throws the parser's exception, which the public callers catch.
    json manifest = json::parse(Body.constData(), Body.constData() + Body.size());
    if (!manifest.is_object()) {
        throw std::runtime_error("the manifest is not a JSON object");
    }
    return manifest;
}

TUpdateManifestHead ReadHead(const json& manifest) {
    TUpdateManifestHead head;
    // The default of -1 lets one test refuse both a missing serial and a negative one; 0 is valid.
    head.Serial = IntegerMember(manifest, "Serial", -1);
    if (head.Serial < 0) {
        throw std::runtime_error("\"Serial\" is missing or negative");
    }
    head.FullSha256 = CheckedSha256(TextMember(manifest, "FullSha256"), "FullSha256", true);
    return head;
}

}  // namespace

std::optional<TUpdateManifestHead> ReadUpdateManifestHead(const QByteArray& Body, QString& Error) {
    try {
        return ReadHead(ParseManifest(Body));
    } catch (const std::exception& failure) {
        Error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
}

QString SafeRelativePath(const QString& path) {
    QString text = path.trimmed();
    // Backslashes are converted before the checks, so "..\x" is split and refused just like
    // "../x".
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty()) {
        return {};
    }
    // A colon in second place marks a drive, which refuses "C:/x" and also the drive-relative
    // "C:x".
    if (text.startsWith(QLatin1Char('/')) || (text.size() >= 2 && text[1] == QLatin1Char(':'))) {
        return {};
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return {};
        }
    }
    const QStringList parts = text.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Empty parts come from doubled or closing slashes, so "a//b" and "a/" are refused, while
        // " plugin\lang " becomes "plugin/lang".
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return {};
        }
    }
    return parts.join(QLatin1Char('/'));
}

TUpdateJsonInfo::TUpdateJsonInfo(const QString& Url) : Url(Url) {}

int TUpdateJsonInfo::GetUpdateJsonInfo(const QByteArray& Body, const QString& InstallFolder,
                                       QStringList& TargetFileList, int InstalledVer) {
    return GetUpdateJsonInfo(
        Body, InstallFolder, TargetFileList, InstalledVer,
        [](const QString& path) { return TCommonClass::GetFileVersionText(path); });
}

// Entries and ErrorMessage start afresh on each call, while TargetFileList belongs to the caller
// and is only appended to. VersionOf is asked only about files that exist, so a caller can supply
// its own source of versions.
int TUpdateJsonInfo::GetUpdateJsonInfo(const QByteArray& Body, const QString& InstallFolder,
                                       QStringList& TargetFileList, int InstalledVer,
                                       const TFileVersionReader& VersionOf) {
    Entries.clear();
    ErrorMessage.clear();
    const QString folder = TCommonClass::IncludeTrailingSlash(InstallFolder);
    try {
        const json manifest = ParseManifest(Body);
        // The head is stored before "List" is looked at, so it is also available with results 1
        // and 2.
        Head = ReadHead(manifest);
        const auto list = manifest.find("List");
        if (list == manifest.end()) {
            return 1;
        }
        // A "List" that is present but null is not an array, so it gives -1 and not the 1 of an
        // absent one.
        if (!list->is_array()) {
            throw std::runtime_error("\"List\" is not an array");
        }
        if (list->empty()) {
            return 2;
        }
        // Read and check the whole list before anything is selected: one bad entry refuses it.
        std::vector<std::pair<TUpdateEntry, std::pair<int, QString>>> read;
        for (const json& item : *list) {
            if (!item.is_object()) {
                throw std::runtime_error("an element of \"List\" is not an object");
            }
            TUpdateEntry entry;
            entry.Name = TextMember(item, "Name");
            entry.ZipName = CheckedPath(TextMember(item, "ZipName"), "ZipName", false);
            entry.UnzipName = CheckedPath(TextMember(item, "UnzipName"), "UnzipName", false);
            entry.UnzipPath = CheckedPath(TextMember(item, "UnzipPath"), "UnzipPath", true);
            entry.Must = BoolMember(item, "Must");
            entry.Sha256 = CheckedSha256(TextMember(item, "Sha256"), "Sha256", false);
            read.push_back(
                {entry, {IntegerMember(item, "RequiredVer", 0), TextMember(item, "Version")}});
        }
        for (const auto& [entry, requirement] : read) {
            const auto& [requiredVer, version] = requirement;
            // Tested ahead of the version gate, so the agent's entry is noticed even when it is
            // then skipped.
            if (entry.Name == ServiceAgentName) {
                HasServiceAgent = true;
            }
            // An entry applies from its RequiredVer upwards: with InstalledVer 100, a RequiredVer
            // of 100 passes and 101 is skipped. -1 switches the entry off, and a missing value
            // reads as 0.
            if (requiredVer == -1 || InstalledVer < requiredVer) {
                continue;
            }
            LogEvent(QStringLiteral("GetUpdateJsonInfo InstallVer : %1, %2")
                         .arg(InstalledVer)
                         .arg(requiredVer));
            const QString target = folder +
                                   (entry.UnzipPath.isEmpty() ? QString() : entry.UnzipPath + "/") +
                                   entry.UnzipName;
            // Added before the selection, so the caller's list also holds targets that turn out to
            // need no download.
            TargetFileList.append(target);
            const bool exists = QFileInfo::exists(target);
            bool selected = false;
            // For a file that exists only the versions decide and Must plays no part; for a
            // missing file Must alone decides.
            if (exists) {
                const QString fileVersion = VersionOf(target);
                LogEvent(QStringLiteral("GetUpdateJsonInfo %1 : %2 : %3, %4")
                             .arg(entry.Must ? "Ver1" : "Ver3", target, fileVersion, version));
                selected = TCommonClass::IsNewerVersion(fileVersion, version);
            } else {
                LogEvent(QStringLiteral("GetUpdateJsonInfo %1 : %2 : %3")
                             .arg(entry.Must ? "Ver2" : "Ver4", target, version));
                selected = entry.Must;
            }
            if (selected) {
                Entries.push_back(entry);
            }
        }
        return 0;
    } catch (const std::exception& failure) {
        // Drops what was already selected, so a failure in the second pass leaves no partial
        // download list.
        Entries.clear();
        ErrorMessage = QString::fromUtf8(failure.what());
        LogThread->Log(QStringLiteral("ERROR"), "GetUpdateJsonInfo Error: " + ErrorMessage);
        return -1;
    }
}
