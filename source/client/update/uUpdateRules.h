#pragma once
// The rules of the client's update decisions: what an update start asks of the launcher, the
// launcher's twelve parameters, and the kind of update the main window's update bar offers.

#include <QString>
#include <QStringList>

// The server's side of the comparison, from the service information's "Update" section.
struct TServerUpdateInfo {
    qint32 InstallVer = -1;
    qint32 CurrentCount = -1;
    qint32 MustCount = -1;

    bool IsComplete() const { return InstallVer != -1 && CurrentCount != -1 && MustCount != -1; }
};

// What StartUpdate is asked to do.
struct TStartUpdateRequest {
    bool Full = false;
    bool WebChanged = false;
    bool DropResources = false;
    bool RefreshLauncher = true;

    static TStartUpdateRequest FullUpdate() { return {true, false, false, true}; }
    static TStartUpdateRequest WebUpdate() { return {false, true, false, true}; }
    static TStartUpdateRequest PartUpdate() { return {false, false, false, true}; }
    static TStartUpdateRequest DropResourcesUpdate() { return {false, false, true, true}; }
    // The launcher was refreshed already: a part run without a second refresh.
    static TStartUpdateRequest AfterLauncherRefresh() { return {false, false, false, false}; }
    // The user accepted the update bar's offer of barKind.
    static TStartUpdateRequest FromNotice(int barKind) {
        return {barKind == 3, barKind == 4, false, true};
    }

    bool operator==(const TStartUpdateRequest&) const = default;
};

// The launcher's update arguments, in order: -o full|part -i -v -c -m -p <update folder>.
QStringList LauncherUpdateArguments(bool full, qint32 installedVer, const TServerUpdateInfo& server,
                                    const QString& updateFolder);
// The same as one line, the update folder between double quotes, for the log.
QString LauncherParameterText(const QStringList& arguments);

// Whether the installed counts call for a part update: the server counts further and either a
// required count was missed or the user has not ignored this count.
bool CountsCallForUpdate(qint32 installedCurrent, qint32 installedMust, qint32 installedIgnore,
                         const TServerUpdateInfo& server);

// Whether two web versions differ: both given and not the same.
bool WebVersionChanged(const QString& stored, const QString& server);

// The logged-on check's bar kind: the server check's kind, or 4 when the web version changed
// (unless a full installation, 3, is due). 1 to 4 offer an update.
int LogonUpdateKind(int checkKind, bool webChanged);
// The kind the update bar shows once it is switched on: 3 stays, else 4 (web) or 2.
int NoticeBarKind(int checkKind, bool webChanged);
inline bool OffersUpdate(int kind) {
    return kind >= 1 && kind <= 4;
}
