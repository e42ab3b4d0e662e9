/*
 * Decides which update, if any, a start needs, trying the reasons in a fixed order: full
 * installation, changed web version, counts, missing resources, refreshed launcher. The first
 * match goes to Start and ends the run. DoUpdate stores both sides in fields because the later
 * steps run in callbacks, which must find this object still alive. Each DoUpdate call takes a new
 * number in FRun, and a callback carrying an older number returns without acting.
 */
#include "uUpdateDecision.h"

void TUpdateDecision::DoUpdate(const TInstalledUpdateInfo& installed,
                               const TServerUpdateInfo& server) {
    ++FRun;
    FInstalled = installed;
    FServer = server;
    FPorts.Log(QStringLiteral("DoUpdate"));
    FPorts.CleanProgramFolder();
    if (!server.IsComplete()) {
        FPorts.InvalidUpdateInfo();
        return;
    }
    FPorts.Log(QStringLiteral("DoUpdate : CheckUpdate : %1 : %2 : %3 : %4")
                   .arg(installed.InstallVer)
                   .arg(server.InstallVer)
                   .arg(installed.CurrentCount)
                   .arg(server.CurrentCount));
    // A newer install version settles the matter without asking for the web version.
    if (installed.InstallVer < server.InstallVer) {
        Start(TStartUpdateRequest::FullUpdate());
        return;
    }
    AskServerVersion(FRun, 1);
}

void TUpdateDecision::AskServerVersion(unsigned run, int tries) {
    FPorts.ServerVersion([this, run, tries](const QString& version) {
        if (!Current(run)) {
            return;
        }
        if (!version.isEmpty()) {
            AfterServerVersion(version);
            return;
        }
        // tries starts at 1, so six empty answers with five pauses of one second between them end
        // in NoServerVersion.
        if (tries >= ServerVersionTries) {
            FPorts.NoServerVersion();
            return;
        }
        FPorts.Later(ServerVersionPauseMs, [this, run, tries] {
            if (Current(run)) {
                AskServerVersion(run, tries + 1);
            }
        });
    });
}

void TUpdateDecision::AfterServerVersion(const QString& version) {
    const QString stored = FPorts.StoredWebVersion(version);
    FPorts.Log(QStringLiteral("DoUpdate : GetServerVersion : ") + version + QStringLiteral(" : ") +
               stored);
    if (WebVersionChanged(stored, version)) {
        Start(TStartUpdateRequest::WebUpdate());
        return;
    }
    if (CountsCallForUpdate(FInstalled.CurrentCount, FInstalled.MustCount, FInstalled.IgnoreCount,
                            FServer)) {
        Start(TStartUpdateRequest::PartUpdate());
        return;
    }
    // Under a debugger missing resources do not count, and the run goes on to the launcher.
    if (!FPorts.DebuggerAttached() && FPorts.ResourcesMissing()) {
        Start(TStartUpdateRequest::DropResourcesUpdate());
        return;
    }
    const unsigned run = FRun;
    FPorts.RefreshLauncher(QStringLiteral("DoUpdate"), [this, run](bool refreshed) {
        if (!Current(run)) {
            return;
        }
        if (refreshed) {
            Start(TStartUpdateRequest::AfterLauncherRefresh());
            return;
        }
        FPorts.NoUpdate();
    });
}

void TUpdateDecision::Start(const TStartUpdateRequest& request) {
    // A refused start goes on like a run that found no update, so the opening does not stall.
    if (!FPorts.StartUpdate(request)) {
        FPorts.NoUpdate();
    }
}
