#pragma once
// TMainUpdate: the client controller's update side. It carries out the opening's decision
// (TUpdateDecision) on the real program folder, server, boxes and windows, starts the launcher
// with its update arguments, refreshes the launcher from the embedded manifest, and runs the
// logged-on check and the update bar's offer.

#include "uUpdateDecision.h"

#include <QObject>
#include <QPointer>

class TFrmFileDownload;
class TServiceJsonInfo;

class TMainUpdate : public QObject, public TUpdatePorts {
    Q_OBJECT
public:
    TMainUpdate();
    ~TMainUpdate() override;

    // The opening read the service information: decide.
    void DoUpdate(TServiceJsonInfo& info);
    void StartUpdate(const TStartUpdateRequest& request);
    // Every 20 hours while logged on.
    void CheckUpdateInLogon();
    void ShowNewUpdate(bool on, bool webChanged);
    void AskStartUpdate(bool full, bool webChanged);

    // TUpdatePorts
    void Log(const QString& line) override;
    void CleanProgramFolder() override;
    void InvalidUpdateInfo() override;
    void ServerVersion(std::function<void(QString)> done) override;
    void Later(int ms, std::function<void()> step) override;
    void NoServerVersion() override;
    QString StoredWebVersion(const QString& serverVersion) override;
    bool DebuggerAttached() const override;
    bool ResourcesMissing() const override;
    void RefreshLauncher(const QString& caller, std::function<void(bool)> done) override;
    void NoUpdate() override;

    // Whether the resource libraries of an installation are missing (never outside one).
    static bool ResourceLibrariesMissing();

private:
    void StartLauncherForUpdate(const TStartUpdateRequest& request);
    bool CopyRefreshedFiles(const QString& caller, const QString& unpackFolder,
                            const QStringList& names);
    void SetUpdateBar(int kind, bool show);

    TUpdateDecision FDecision;
    TServiceJsonInfo* FInfo = nullptr;
    QPointer<TFrmFileDownload> FDownload;
    bool FStarting = false;
};
