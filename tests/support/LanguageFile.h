#pragma once
// A language file of a test's own, loaded into the language table.

#include "uPlugin_lang.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Writes entries (lines "IDS_STRING_<id>=<text>", UTF-8) as the installation's Korean language
// file in folder and loads it; true when it was written.
inline bool LoadLanguageFile(const QTemporaryDir& folder, const QByteArray& entries) {
    const QString path = folder.filePath(QStringLiteral("lang_1042.dat"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write("\xEF\xBB\xBF" + entries) < 0) {
        return false;
    }
    file.close();
    SetPluginLangFile(path);
    return true;
}
