#pragma once
// The update manifest "update.json": which archives an installation needs, in download order.
//
// Its form (UTF-8 JSON), signed as a whole by "update.json.sig" beside it (the Base64 Ed25519
// signature of the manifest's exact bytes, see uUpdateIntegrity.h):
//   {
//     "Serial": 7,                      whole number >= 0, raised with every manifest published;
//                                       an installation refuses one below the highest it applied
//     "FullSha256": "<64 hex digits>",  SHA-256 of "_full_.zip"; required by a full run only
//     "List": [ {
//       "Name": "nemrix",               "nemrixServiceAgent" names the service agent's archive
//       "ZipName": "client.zip",        relative to the manifest's folder
//       "UnzipName": "nemrix",          the file the version is read from, below UnzipPath
//       "UnzipPath": "plugin/lang",     below the installation folder; "" or missing: itself
//       "Must": true, "RequiredVer": 0, "Version": "1.0.1",
//       "Sha256": "<64 hex digits>"     SHA-256 of the archive; required
//     }, ... ]
//   }
// Every field but Serial, FullSha256 and Sha256 has its earlier meaning; unknown fields are
// ignored.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One selected entry. Every name used as a path was checked when the manifest was read.
struct TUpdateEntry {
    QString Name;
    QString ZipName;    // relative to the update folder address and to the work folder
    QString UnzipName;  // relative to the unpacking folder
    QString UnzipPath;  // relative to the installation folder; empty: the folder itself
    bool Must = false;
    QString Sha256;  // lower-case hex of the archive
};

// The manifest's own fields, read before any entry.
struct TUpdateManifestHead {
    int Serial = 0;
    QString FullSha256;  // lower-case hex; empty when the manifest gives none
};

// The head of Body; std::nullopt with Error set when Body is not a manifest object or a head
// field is missing or malformed.
std::optional<TUpdateManifestHead> ReadUpdateManifestHead(const QByteArray& Body, QString& Error);

// The version text ("a.b.c", empty without one) of a file.
using TFileVersionReader = std::function<QString(const QString& path)>;

class TUpdateJsonInfo {
public:
    explicit TUpdateJsonInfo(const QString& Url);

    QString Url;
    bool HasServiceAgent = false;
    TUpdateManifestHead Head;
    std::vector<TUpdateEntry> Entries;
    // The reason of result -1, for the stop box and the error log.
    QString ErrorMessage;

    // 0 read (possibly nothing selected), 1 no "List", 2 "List" empty, -1 not readable, the head
    // malformed, an entry without its SHA-256 or naming an unsafe path. Adds every applicable
    // target file to TargetFileList.
    int GetUpdateJsonInfo(const QByteArray& Body, const QString& InstallFolder,
                          QStringList& TargetFileList, int InstalledVer,
                          const TFileVersionReader& VersionOf);
    int GetUpdateJsonInfo(const QByteArray& Body, const QString& InstallFolder,
                          QStringList& TargetFileList, int InstalledVer);
};

// A relative path that stays below its base: no root, drive or "..", no empty or "." parts,
// no control characters; "\" counts as "/", blanks around it are dropped. The cleaned form with
// "/" separators; empty when the path is empty or refused.
QString SafeRelativePath(const QString& path);
