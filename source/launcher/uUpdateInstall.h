#pragma once
// Unpacking an update archive without ever leaving a half-written installation: the archive is
// extracted whole into a staging folder first, then each file is moved into place with one
// rename (a file is either the old one or the new one, never a part of it).

#include <QString>
#include <QStringList>

struct TUpdateInstallResult {
    bool Ok = false;
    QStringList Names;  // the archive's files, relative, "/" between folders
    QString Error;
};

// stagingFolder must not exist yet or be empty; it is removed afterwards.
TUpdateInstallResult InstallUpdateArchive(const QString& archivePath, const QString& stagingFolder,
                                          const QString& targetFolder);
