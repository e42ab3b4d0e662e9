#pragma once
// The language table: user texts by numeric identifier, loaded from the installation's
// language file, each lookup with its own built-in default.

#include <QString>

// The loaded file's full path; empty until a file was loaded.
extern QString PluginLangFileName;

// Loads the file when it exists and is not the one already loaded.
void SetPluginLangFile(const QString& Path);
// The entry "IDS_STRING_<Id>" of the table, else Default.
QString GetPluginLangStr(const QString& Id, const QString& Default);
// The same for a text that is passed around as its id alone (a P2P status or failure reason,
// a launcher text): its default comes from one built-in table; empty for an id not in it.
QString GetPluginLangStr(int Id);
// The language file of a code: <ExePath>plugin/lang/lang_<code>.dat.
QString PluginLangFilePath(const QString& LangCode);
// A code is used only when it is 1 to 9 decimal digits, since it becomes part of a path.
bool IsValidLangCode(const QString& LangCode);
