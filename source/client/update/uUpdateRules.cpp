/*
 * Compares counters and version texts and builds the launcher's arguments, keeping no state, so a
 * result depends on the arguments alone.
 */
#include "uUpdateRules.h"

QStringList LauncherUpdateArguments(bool full, qint32 installedVer, const TServerUpdateInfo& server,
                                    const QString& updateFolder) {
    return {QStringLiteral("-o"), full ? QStringLiteral("full") : QStringLiteral("part"),
            QStringLiteral("-i"), QString::number(installedVer),
            QStringLiteral("-v"), QString::number(server.InstallVer),
            QStringLiteral("-c"), QString::number(server.CurrentCount),
            QStringLiteral("-m"), QString::number(server.MustCount),
            QStringLiteral("-p"), updateFolder};
}

QString LauncherParameterText(const QStringList& arguments) {
    QStringList shown = arguments;
    if (!shown.isEmpty()) {
        // Relies on the update folder being the last argument, as LauncherUpdateArguments builds
        // it. The quotes go into a copy, so the caller's list stays unquoted.
        shown.last() = '"' + shown.last() + '"';
    }
    return shown.join(' ');
}

bool CountsCallForUpdate(qint32 installedCurrent, qint32 installedMust, qint32 installedIgnore,
                         const TServerUpdateInfo& server) {
    // With 5 installed and 7 on the server, an ignored count of 7 stops the update unless a
    // required count was missed, say 2 against 3.
    return installedCurrent < server.CurrentCount &&
           (installedMust < server.MustCount || installedIgnore < server.CurrentCount);
}

bool WebVersionChanged(const QString& stored, const QString& server) {
    return !stored.isEmpty() && !server.isEmpty() && stored != server;
}

int LogonUpdateKind(int checkKind, bool webChanged) {
    return checkKind != 3 && webChanged ? 4 : checkKind;
}

// Without a web change a kind of 1 also comes out as 2, so this result does not tell optional from
// required.
int NoticeBarKind(int checkKind, bool webChanged) {
    if (checkKind == 3) {
        return 3;
    }
    return webChanged ? 4 : 2;
}
