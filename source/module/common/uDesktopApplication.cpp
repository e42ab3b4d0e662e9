/*
 * Reads the XDG key files to choose an application for a MIME type and turns that application's
 * command line into arguments for one file. FindDefaultApplication() walks the mimeapps files from
 * the most important down and tests candidates with Installed(), which returns Exec with its
 * escapes and field codes untouched. DesktopCommand() then undoes the escapes, splits the words
 * and only afterwards fills in the file, so blanks or quotes in a path are not parsed. Nothing
 * read from the files is cached between calls.
 */
#include "uDesktopApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace {

using TGroups = QHash<QString, QHash<QString, QString>>;

// The groups of a desktop entry or mimeapps file: key = value lines under "[Group]" lines.
TGroups ReadKeyFile(const QString& path) {
    TGroups groups;
    QFile file(path);
    // A file that is missing or cannot be read gives the same empty result as an empty file, so
    // callers try each path without testing it first.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return groups;
    }
    QString group;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
        } else if (!line.isEmpty() && !line.startsWith(u'#') && line.contains(u'=')) {
            // Only the first "=" separates: "Exec=env A=1 app" gives the key "Exec" and the value
            // "env A=1 app".
            const qsizetype at = line.indexOf(u'=');
            // insert() replaces, so the last of several equal keys in a group counts. Lines before
            // the first header land in a group with an empty name.
            groups[group].insert(line.left(at).trimmed(), line.mid(at + 1).trimmed());
        }
    }
    return groups;
}

// Lists usually end in ";", and skipping empty parts keeps "a.desktop;b.desktop;" at two ids.
QStringList ListValue(const QString& value) {
    return value.split(u';', Qt::SkipEmptyParts);
}

// A variable that is set but empty counts as unset.
QString EnvOr(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QStringList Folders(const char* name, const QString& fallback) {
    return EnvOr(name, fallback).split(u':', Qt::SkipEmptyParts);
}

// The user's folder comes first, so Installed() finds the user's copy of an entry before a system
// one.
QStringList ApplicationFolders() {
    QStringList folders{EnvOr("XDG_DATA_HOME", QDir::homePath() + "/.local/share") +
                        "/applications"};
    for (const QString& folder : Folders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        folders << folder + "/applications";
    }
    return folders;
}

// The mimeapps.list files, most important first, the current desktop's own before each folder's
// common one.
QStringList MimeAppsFiles() {
    QStringList folders{EnvOr("XDG_CONFIG_HOME", QDir::homePath() + "/.config")};
    folders << Folders("XDG_CONFIG_DIRS", "/etc/xdg") << ApplicationFolders();
    // For "ubuntu:GNOME" each folder contributes ubuntu-mimeapps.list, gnome-mimeapps.list and
    // then mimeapps.list; the names are lower-case, hence toLower().
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops) {
            files << folder + u'/' + desktop + "-mimeapps.list";
        }
        files << folder + "/mimeapps.list";
    }
    return files;
}

// The entry of an installed application that can be started without a terminal.
std::optional<TDesktopApplication> Installed(const QString& id) {
    // An id is a bare file name; a slash would make the path below leave the application folders.
    if (id.contains(u'/') || !id.endsWith(QLatin1String(".desktop"))) {
        return std::nullopt;
    }
    for (const QString& folder : ApplicationFolders()) {
        const QString path = folder + u'/' + id;
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        const auto entry = ReadKeyFile(path).value(QStringLiteral("Desktop Entry"));
        const QString exec = entry.value(QStringLiteral("Exec"));
        // The first folder that has the file decides. An unsuitable entry ends the search instead
        // of falling through to a later folder, so a user's copy with Hidden=true masks the
        // system's entry.
        if (entry.value(QStringLiteral("Type")) != u"Application" || exec.isEmpty() ||
            entry.value(QStringLiteral("Hidden")) == u"true" ||
            entry.value(QStringLiteral("Terminal")) == u"true") {
            return std::nullopt;
        }
        return TDesktopApplication{id, exec};
    }
    return std::nullopt;
}

// The applications whose entries declare mimeType, in folder and name order.
QStringList Declaring(const QString& mimeType) {
    QStringList ids;
    for (const QString& folder : ApplicationFolders()) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            const auto entry =
                ReadKeyFile(folder + u'/' + name).value(QStringLiteral("Desktop Entry"));
            // An id found in several folders is listed once, at its first place. Whether it can be
            // started is left to Installed().
            if (ListValue(entry.value(QStringLiteral("MimeType"))).contains(mimeType) &&
                !ids.contains(name)) {
                ids << name;
            }
        }
    }
    return ids;
}

// A desktop entry's string value with its escapes (\s, \n, \t, \r, \\) undone; any other
// backslash stays for the command line's quoting.
QString Unescaped(const QString& value) {
    static const QHash<QChar, QChar> escapes{
        {u's', u' '}, {u'n', u'\n'}, {u't', u'\t'}, {u'r', u'\r'}, {u'\\', u'\\'}};
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Both characters of an escape are consumed together, so two backslashes followed by "s"
        // give one backslash and "s", not a backslash and a blank.
        if (value[i] == u'\\' && i + 1 < value.size() && escapes.contains(value[i + 1])) {
            text += escapes.value(value[++i]);
        } else {
            text += value[i];
        }
    }
    return text;
}

// The command line's words: blanks separate, double quotes group, and inside them a backslash
// takes the next character as it is. std::nullopt for an unclosed quote.
std::optional<QStringList> Words(const QString& command) {
    QStringList words;
    QString word;
    // inWord is kept apart from the word's length so that an empty pair of quotes still counts:
    // app "" x gives three words, the second one empty.
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < command.size()) {
                word += command[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord) {
                words << word;
            }
            word.clear();
            inWord = false;
        } else {
            // Outside quotes a backslash gets no special treatment and lands here like any other
            // character.
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    if (inWord) {
        words << word;
    }
    return words;
}

}  // namespace

std::optional<TDesktopApplication> FindDefaultApplication(const QString& mimeType) {
    QStringList added, removed;
    for (const QString& path : MimeAppsFiles()) {
        const TGroups groups = ReadKeyFile(path);
        for (const QString& id :
             ListValue(groups.value(QStringLiteral("Default Applications")).value(mimeType))) {
            if (!removed.contains(id)) {
                if (auto application = Installed(id)) {
                    return application;
                }
            }
        }
        for (const QString& id :
             ListValue(groups.value(QStringLiteral("Added Associations")).value(mimeType))) {
            if (!removed.contains(id) && !added.contains(id)) {
                added << id;
            }
        }
        // Appended after this file's own lists are read, so its removals leave its own defaults
        // alone but apply to the defaults of the less important files that follow.
        removed << ListValue(groups.value(QStringLiteral("Removed Associations")).value(mimeType));
    }
    // Reached only when no file named a default that can be started; explicitly added applications
    // go before those that merely declare the type.
    for (const QString& id : added + Declaring(mimeType)) {
        if (!removed.contains(id)) {
            if (auto application = Installed(id)) {
                return application;
            }
        }
    }
    return std::nullopt;
}

QStringList DesktopCommand(const QString& exec, const QString& file) {
    const auto words = Words(Unescaped(exec));
    if (!words || words->isEmpty()) {
        return {};
    }
    QStringList command;
    bool fileGiven = false;
    for (const QString& word : *words) {
        if (word == u"%f" || word == u"%F") {
            command << file;
            fileGiven = true;
        } else if (word == u"%u" || word == u"%U") {
            command << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
            fileGiven = true;
        } else if (word.size() == 2 && word[0] == u'%' && word[1] != u'%') {
            continue;  // a field code without a value here (%i, %c, %k and the deprecated ones)
        } else {
            // replace() changes the string in place, so it works on a copy of the const word;
            // "100%%" becomes "100%".
            command << QString(word).replace(QLatin1String("%%"), QLatin1String("%"));
        }
    }
    if (!fileGiven) {
        command << file;
    }
    return command;
}
