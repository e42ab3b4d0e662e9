#pragma once
// TMainUpdate: the client controller's update side. It carries out the opening's decision
// (TUpdateDecision) on the real program folder, server, boxes and windows, starts the launcher
// with its update arguments, refreshes the launcher from the embedded manifest, and runs the
// logged-on check and the update bar's offer.

#include "uUpdateDecision.h"

#include <QObject>
#include <QPointer>

class TFrmFileDownload;
class THttpCli;
class TServiceJsonInfo;

class TMainUpdate : public QObject, public TUpdatePorts {
    Q_OBJECT
public:
    TMainUpdate();
    ~TMainUpdate() override;

    // The opening read the service information: decide.
    void DoUpdate(TServiceJsonInfo& info);
    // False when refused (run as root): nothing starts and the caller goes on without it.
    bool StartUpdate(const TStartUpdateRequest& request) override;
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
    // Empty when the update folder's manifest, under its signature, is signed by a key this
    // installation trusts, is not older than the update last applied, and gives the entry name
    // the archive digest; else why not.
    static QString SignedDigestProblem(const QByteArray& manifest, const QByteArray& signature,
                                       const QString& name, const QString& digest);

private:
    void StartLauncherForUpdate(const TStartUpdateRequest& request);
    // Fetches the update folder's signed manifest; done(true) when it vouches for digest.
    void CheckSignedDigest(const QString& prefix, const QString& name, const QString& digest,
                           std::function<void(bool)> done);
    void DownloadLauncher(const QString& prefix, const QString& name, const QString& digest,
                          const QString& address, std::function<void(bool)> done);
    // Checks the downloaded archive against digest and unpacks it; true when a new launcher
    // was copied into the program folder.
    bool InstallRefreshedLauncher(const QString& prefix, const QString& digest,
                                  const QString& archive, const QString& unpackFolder);
    bool CopyRefreshedFiles(const QString& caller, const QString& unpackFolder,
                            const QStringList& names);
    void SetUpdateBar(int kind, bool show);
    // Run as root, an update would leave root's files in the installation and could not start
    // the client again: none is installed, and the user is told once a run.
    bool RefusedAsRoot(const QString& step);

    TUpdateDecision FDecision;
    TServiceJsonInfo* FInfo = nullptr;
    QPointer<TFrmFileDownload> FDownload;
    THttpCli* FManifestCli = nullptr;
    bool FStarting = false;
    bool FRootNoticeShown = false;
};
