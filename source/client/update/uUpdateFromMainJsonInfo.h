#pragma once
// TUpdateFromMainJsonInfo: the update manifest that the service information embeds
// ("UpdateFromMain"), read into parallel lists of the entries that apply to this installation,
// each flagged "Y" when its installed file must be replaced. An entry must give the SHA-256 of its
// archive and only names that stay below their folders; a manifest with any other entry is
// refused whole.

#include <QString>
#include <QStringList>

#include <functional>

class TUpdateFromMainJsonInfo {
public:
    // The version text ("a.b.c", empty without one) of an installed file.
    using TVersionReader = std::function<QString(const QString& path)>;
    using TLog = std::function<void(const QString& category, const QString& line)>;

    // Unset readers take the real file versions and the log thread.
    explicit TUpdateFromMainJsonInfo(TVersionReader versionOf = {}, TLog log = {});

    // True when the manifest was read; installedVer decides which entries apply, the files of
    // programFolder which need replacing.
    bool GetUpdateFromMainJsonInfo(const QString& manifest, qint32 installedVer,
                                   const QString& programFolder);
    // The first entry named exactly name; -1 when there is none.
    int IndexOfName(const QString& name) const;

    QStringList Names;
    QStringList NeedUpdate;
    QStringList ZipNames;
    QStringList Sha256s;  // lower-case hexadecimal digest of each archive

private:
    void Log(const QString& category, const QString& line) const;

    TVersionReader FVersionOf;
    TLog FLog;
};
