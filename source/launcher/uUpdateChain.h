#pragma once
// The update run: network check (and a trusted update key), the client stopped, the signed
// manifest (up to six tries), the full archive in full mode, the service agent, each selected
// archive downloaded, checked and unpacked, the registry counters, the client started again. One
// step after another on the UI thread, driven by one-shot timers and asynchronous requests.

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "uLauncherCommandLine.h"
#include "uUpdateJsonInfo.h"
#include "uUpdateProgress.h"

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// What the run shows; the window implements it.
class TUpdateView {
public:
    virtual ~TUpdateView() = default;
    virtual void MakeTopmost() = 0;
    virtual void ShowWaitPage() = 0;
    virtual void ShowProgressPage() = 0;
    virtual void SetStatus(const QString& text) = 0;
    virtual void SetProgress(const TUpdateProgress& progress) = 0;
    virtual void ShowCompleteNotice() = 0;  // the cancel label gives way to "please wait"
    virtual void HideWindow() = 0;
};

// An interval of the run; NEMRIX_LAUNCHER_TIMER_SCALE (a factor, for tests) shortens them all.
int LauncherInterval(int milliseconds);

class TUpdateChain : public QObject {
    Q_OBJECT
public:
    // StopBox shows the box and ends the program; Close ends it without one.
    TUpdateChain(const TUpdateArgs& Args, const QString& InstallFolder, const QString& WorkFolder,
                 TUpdateView& View, std::function<void(QString, QString)> StopBox,
                 std::function<void()> Close);
    ~TUpdateChain() override;

    void Start();

private:
    struct TDownload;

    void NetworkCheck();
    void WaitStep();
    void OnlineNotice();
    void StartStep();
    void FullUpdate();
    void StartPartUpdate();
    void UpdateCheck();
    void RequestManifest();
    void ManifestVerified(const QByteArray& Body);
    void ManifestReceived(const QByteArray& Body);
    // Ends the run with the manifest's error box: the update is not trusted.
    void RefuseManifest(const QString& Reason);
    void ManifestFailed(const QString& Reason);
    void ActOnManifest();
    void DoUpdate();
    void StartDownload(const QString& FileName, const std::optional<TUpdateEntry>& Entry);
    void DownloadHeaders();
    void DownloadData();
    void DownloadDone();
    void Unzip();
    void UpdateComplete();
    void StartMainProgram();
    void CloseRun();

    // Ends the run with the stop box of a failed download (status line + 1237 + 1238), after
    // starting the old client again when the run had stopped it.
    void StopFailedDownload();
    void StopRun(const QString& Caption, const QString& Text);
    void LogClientStop(const QString& Step);
    QString InUse() const;
    QString UpdateAddress(const QString& Name) const;
    QNetworkReply* Get(const QUrl& Url, bool Archive);
    void SetStatus(const QString& Text);
    void After(int Milliseconds, void (TUpdateChain::*Step)());

    TUpdateArgs FArgs;
    QString FStartMode;
    QString FInstallFolder, FWorkFolder;
    TUpdateView& FView;
    std::function<void(QString, QString)> FStopBox;
    std::function<void()> FClose;
    bool FHttps = false;
    bool FClientStopped = false;
    bool FEnded = false;
    QString FStatus;

    QNetworkAccessManager* FNetwork;
    TUpdateJsonInfo FManifestInfo;
    QStringList FTargetFileList;
    int FManifestTag = 0;
    QByteArray FManifestBody;  // a full run's verified manifest, until the full archive is in
    QStringList FTrustedKeys;
    int FSerial = 0;
    QString FFullSha256;
    QPointer<QNetworkReply> FManifestReply;

    int FUpdateIndex = 0;
    TUpdateProgress FProgress;
    std::unique_ptr<TDownload> FDownload;
    // Hand-over from a finished download to the unpacking step.
    std::optional<TUpdateEntry> FUnzipEntry;
    QString FArchivePath, FTargetFolder;
};
