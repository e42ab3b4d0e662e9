#pragma once
// Unpacking an update archive without ever leaving a half-written installation: the archive is
// extracted whole into a staging folder first; then every new file is put beside its target,
// and only when all of them are there do they replace their targets, each with one rename. A
// failure at any point (a full disk, a name in the way) takes every change back, so the
// installation keeps all its old files or gets all the new ones.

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
