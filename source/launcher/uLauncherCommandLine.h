#pragma once
// What a launcher call asks for, from its arguments (program path left out).

#include <QString>
#include <QStringList>

#include <optional>

enum class TLauncherCall { UpdateRun, Setup, Restart, Kill, IgnoredSingle, Invalid };

struct TUpdateArgs {
    QString Mode;  // "full" or "part"
    QString InstallVer, NewInstallVer, CurrentCount, MustCount;
    QString UpdateUrl;
};

struct TLauncherCommand {
    TLauncherCall Call = TLauncherCall::Invalid;
    TUpdateArgs Update;  // for UpdateRun
};

// Whole numbers as the client writes them: an optional sign and decimal digits within 32 bits;
// -1 for anything else.
int LauncherNumber(const QString& text);

// Twelve or more arguments that pass the checks: an update run (later ones ignored); exactly
// "/setup", "/restart" or "/kill"; any other single argument is ignored; all else is invalid.
TLauncherCommand ClassifyLauncherCommand(const QStringList& arguments);

// "https" decided by the address's scheme.
bool IsHttpsAddress(const QString& address);
