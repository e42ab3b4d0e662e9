/*
 * Carries out an update as a chain of timed steps on the event loop. It checks keys and network,
 * stops the client, and fetches the manifest; then it downloads, verifies and unpacks one archive
 * at a time until none is left, records the new state and starts the client again. Steps take no
 * arguments and pass their data through members such as FDownload, FArchivePath and FStatus.
 * FEnded closes the run for good, and FClientStopped tells StopRun whether it has a client to
 * bring back.
 */
#include "uUpdateChain.h"

#include "uUpdateChainSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include "Registry.h"
#include "ServiceControl.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_network.h"
#include "uCommon_process.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uLauncherClient.h"
#include "uLauncherTexts.h"
#include "uService_NemrixServiceAgent.h"
#include "uUpdateInstall.h"
#include "uUpdateIntegrity.h"

namespace {

const QByteArray AcceptHeader =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, text/html,application/xhtml+xml,"
    "application/xml, application/json, */*";
const QByteArray BrowserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/43.0.2357.124 Safari/537.36";
const QByteArray ArchiveAgent = "Mozilla/4.0 (compatible; ICS)";
constexpr int MaxManifestTries = 6;
constexpr int TransferTimeoutMs = 30000;

}  // namespace

using namespace update_chain;

// Text that does not parse, an unset variable or a number outside 0 to 1 leaves the time
// unchanged. With a scale of 0.1, 6000 ms becomes 600.
int LauncherInterval(int milliseconds) {
    bool ok = false;
    const double scale = qEnvironmentVariable("NEMRIX_LAUNCHER_TIMER_SCALE").toDouble(&ok);
    if (!ok || scale < 0 || scale > 1) {
        return milliseconds;
    }
    return static_cast<int>(std::lround(milliseconds * scale));
}

// The state of one archive transfer. StartDownload makes a new one each time, so the hash and the
// counters start fresh for each archive.
struct TUpdateChain::TDownload {
    QPointer<QNetworkReply> Reply;
    QFile File;
    QCryptographicHash Sha256{QCryptographicHash::Sha256};
    QString FileName, Url;
    std::optional<TUpdateEntry> Entry;  // none for the full archive
    qint64 Received = 0;
    qint64 ContentLength = 0;
    bool Failed = false;
    QString Failure;

    bool IsFull() const { return !Entry; }
    // Builds the log prefix, for example "HttpCliUpdateFullDocBegin : " for the full archive.
    QString Event(const char* what) const {
        return QStringLiteral("HttpCliUpdate%1%2 : ").arg(IsFull() ? "Full" : "Files", what);
    }
};

// FStartMode keeps the mode as given, because FArgs.Mode turns to "part" once a full archive is
// unpacked. UpdateAddress reads FArgs while FManifestInfo is being initialised, so the class must
// declare FArgs before FManifestInfo.
TUpdateChain::TUpdateChain(const TUpdateArgs& Args, const QString& InstallFolder,
                           const QString& WorkFolder, TUpdateView& View,
                           std::function<void(QString, QString)> StopBox,
                           std::function<void()> Close)
    : FArgs(Args),
      FStartMode(Args.Mode),
      FInstallFolder(TCommonClass::IncludeTrailingSlash(InstallFolder)),
      FWorkFolder(TCommonClass::IncludeTrailingSlash(WorkFolder)),
      FView(View),
      FStopBox(std::move(StopBox)),
      FClose(std::move(Close)),
      FHttps(IsHttpsAddress(Args.UpdateUrl)),
      FNetwork(new QNetworkAccessManager(this)),
      FManifestInfo(UpdateAddress(QStringLiteral("update.json"))) {
    // Requests go out directly, whatever proxy the application or the system has set.
    FNetwork->setProxy(QNetworkProxy::NoProxy);
}

// Closing the window aborts a download under way.
TUpdateChain::~TUpdateChain() {
    // Set before the aborts, because abort() can emit finished at once and run DownloadDone. That
    // ends in StopRun, which then returns without a message box or a client start.
    FEnded = true;
    if (FDownload && FDownload->Reply) {
        FDownload->Reply->abort();
    }
    if (FManifestReply) {
        FManifestReply->abort();
    }
}

void TUpdateChain::Start() {
    After(10, &TUpdateChain::NetworkCheck);
}

void TUpdateChain::After(int Milliseconds, void (TUpdateChain::*Step)()) {
    // Passing this as context drops the timer when the chain is destroyed; the FEnded test covers
    // a chain that has ended but still exists.
    QTimer::singleShot(LauncherInterval(Milliseconds), this, [this, Step] {
        if (!FEnded) {
            (this->*Step)();
        }
    });
}

QString TUpdateChain::UpdateAddress(const QString& Name) const {
    return TCommonClass::IncludeTrailingSlash(FArgs.UpdateUrl) + Name;
}

QString TUpdateChain::InUse() const {
    return TCommonClass::IsFileInUse(ClientProgramPath(FInstallFolder)) ? QStringLiteral("True")
                                                                        : QStringLiteral("False");
}

// The text is also kept in FStatus, since StopFailedDownload uses it as the reason in the stop
// box.
void TUpdateChain::SetStatus(const QString& Text) {
    FStatus = Text;
    FView.SetStatus(Text);
}

void TUpdateChain::LogClientStop(const QString& Step) {
    const TTerminateResult result = StopClient(FInstallFolder);
    // Set even when no process was found, so a run that fails after this point tries to start the
    // client in any case.
    FClientStopped = true;
    LogEvent(QStringLiteral("Check Main : %1 : %2 : %3 : %4")
                 .arg(Step)
                 .arg(result.ProcessId)
                 .arg(result.ProcessId > 0 ? result.ProcessId : 0)
                 .arg(static_cast<int>(result.Result)));
}

void TUpdateChain::NetworkCheck() {
    FView.MakeTopmost();
    // Without a key of its own the installation can trust no update: refused before the client
    // is stopped, so it keeps running.
    QStringList notes;
    FTrustedKeys = TrustedUpdateKeys(FInstallFolder, notes);
    for (const QString& note : notes) {
        LogThread->Log(QStringLiteral("ERROR"), "UpdatePublicKey Error : " + note);
    }
    // Until WaitStep runs FClientStopped is not set by any step here, so ending the run at one of
    // these checks does not start a second client.
    if (FTrustedKeys.isEmpty()) {
        RefuseManifest(QStringLiteral("no update public key is installed (the machine hive's "
                                      "Software\\Zephlor UpdatePublicKey, or %1 beside the "
                                      "launcher); ask the administrator to install one")
                           .arg(UpdateKeyFileName));
        return;
    }
    if (!TCommonClass::IsNetworkAvailable()) {
        LogEvent(QStringLiteral("Not Available Network"));
        StopRun(LauncherText(1000), LauncherText(1058));
        return;
    }
    if (!TCommonClass::IsInternetConnected()) {
        LogEvent(QStringLiteral("Not Connected Internet"));
        StopRun(LauncherText(1000), LauncherText(5025) + Crlf() + Crlf() + LauncherText(5026));
        return;
    }
    FView.ShowWaitPage();
    After(6000, &TUpdateChain::WaitStep);
}

void TUpdateChain::WaitStep() {
    LogEvent("Update Check Start : " + InUse());
    LogClientStop(QStringLiteral("Update Check"));
    OnlineNotice();
}

// The network check above has seen a default route; the run goes on at once.
void TUpdateChain::OnlineNotice() {
    LogEvent(QStringLiteral("IsOnline : True"));
    After(2000, &TUpdateChain::StartStep);
}

void TUpdateChain::StartStep() {
    LogEvent("Update Start : " + InUse());
    // Stops the client a second time, in case it was started again during the pause since
    // WaitStep.
    LogClientStop(QStringLiteral("Update Start"));
    FView.ShowProgressPage();
    SetStatus(LauncherText(1203));
    FManifestTag = 0;
    // The signed manifest comes first in both modes: it holds the full archive's hash too.
    StartPartUpdate();
}

void TUpdateChain::FullUpdate() {
    LogEvent(QStringLiteral("FullUpdate"));
    FManifestTag = -1;
    SetStatus(LauncherText(1208));
    // The full archive counts as a single item of progress; the empty entry below is what marks
    // the download as full.
    FProgress.Begin(1);
    FView.SetProgress(FProgress);
    StartDownload(FullArchiveName, std::nullopt);
}

void TUpdateChain::StartPartUpdate() {
    After(2000, &TUpdateChain::UpdateCheck);
}

void TUpdateChain::UpdateCheck() {
    // Tested before the increment: counting from 0, six passes send a request and a seventh stops
    // the run.
    if (FManifestTag >= MaxManifestTries) {
        SetStatus(LauncherText(1207));
        LogEvent(QStringLiteral("update info download failed"));
        StopFailedDownload();
        return;
    }
    SetStatus(LauncherText(1208));
    ++FManifestTag;
    RequestManifest();
}

QNetworkReply* TUpdateChain::Get(const QUrl& Url, bool Archive) {
    QNetworkRequest request(Url);
    request.setRawHeader("Accept", AcceptHeader);
    request.setRawHeader("Pragma", "no-cache");
    // The archive agent is sent only for archives over a plain address; a request over https gets
    // the browser agent.
    request.setRawHeader("User-Agent", Archive && !FHttps ? ArchiveAgent : BrowserAgent);
    // Redirects may not lead from https down to http, and at most five are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // A server that stops sending ends the request instead of holding the run for ever.
    request.setTransferTimeout(LauncherInterval(TransferTimeoutMs));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    return FNetwork->get(request);
}

void TUpdateChain::DoUpdate() {
    LogEvent(QStringLiteral("DoUpdate"));
    // Advances before use, and Unzip calls this again after each entry. With three entries,
    // indexes 0 to 2 start downloads and 3 finishes the run.
    ++FUpdateIndex;
    if (FUpdateIndex < static_cast<int>(FManifestInfo.Entries.size())) {
        const TUpdateEntry& entry = FManifestInfo.Entries[static_cast<size_t>(FUpdateIndex)];
        StartDownload(entry.ZipName, entry);
        return;
    }
    FProgress.Complete();
    FView.SetProgress(FProgress);
    SetStatus(LauncherText(1204));
    After(500, &TUpdateChain::UpdateComplete);
}

void TUpdateChain::StartDownload(const QString& FileName,
                                 const std::optional<TUpdateEntry>& Entry) {
    FDownload = std::make_unique<TDownload>();
    FDownload->Entry = Entry;
    // Only the last part of the name is shown and logged, while the address and the local path
    // keep any subfolder: "a/b.zip" is shown as "b.zip" but stored in "a" under the work folder.
    FDownload->FileName = QFileInfo(FileName).fileName();
    FDownload->Url = UpdateAddress(FileName);
    const QString path = FWorkFolder + FileName;
    FDownload->File.setFileName(path);
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    // Opened before the request is sent, so an unwritable work folder ends the run without any
    // transfer.
    if (!FDownload->File.open(QIODevice::WriteOnly)) {
        LogEvent(QStringLiteral("%1 Error : %2 - %3 - %4")
                     .arg(Entry ? "DoUpdate" : "FullUpdate", FDownload->FileName, FDownload->Url,
                          FDownload->File.errorString()));
        StopFailedDownload();
        return;
    }
    QNetworkReply* reply = Get(QUrl(FDownload->Url), true);
    FDownload->Reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &TUpdateChain::DownloadHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &TUpdateChain::DownloadData);
    connect(reply, &QNetworkReply::finished, this, &TUpdateChain::DownloadDone);
}

void TUpdateChain::DownloadHeaders() {
    TDownload& download = *FDownload;
    const QVariant length = download.Reply->header(QNetworkRequest::ContentLengthHeader);
    download.Received = 0;
    // A missing length becomes 0, which DownloadDone later refuses; the server has to state the
    // size.
    download.ContentLength = length.isValid() ? length.toLongLong() : 0;
    LogEvent(download.Event("DocBegin") + download.FileName + " - " + download.Url + " - " +
             QString::number(download.ContentLength));
}

void TUpdateChain::DownloadData() {
    TDownload& download = *FDownload;
    const QByteArray data = download.Reply->readAll();
    download.Received += data.size();
    download.Sha256.addData(data);
    // Only the first write error is kept, and nothing is written after it. The reply is still
    // drained and counted; DownloadDone turns the error into a failure.
    if (!download.Failed && download.File.write(data) != data.size()) {
        download.Failed = true;
        download.Failure = download.File.errorString();
    }
    SetStatus(Subject(4043, download.FileName));
    FProgress.Received(download.IsFull() ? 0 : FUpdateIndex, download.Received,
                       download.ContentLength);
    FView.SetProgress(FProgress);
}

void TUpdateChain::DownloadDone() {
    TDownload& download = *FDownload;
    QNetworkReply* reply = download.Reply;
    // Takes whatever is still buffered in the reply, so the size and the hash cover the last
    // bytes.
    DownloadData();
    // Deferred, because this runs inside the reply's own signal and the reply is still read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    LogEvent(download.Event("DocEnd") + download.FileName + " - " + download.Url + " - " +
             QString::number(download.Received) + " - " + QString::number(download.ContentLength));
    LogEvent(download.Event("RequestDone") +
             QStringLiteral("1 : GET : %1 - %2 : %3 : %4 : %5 : %6 : %7")
                 .arg(static_cast<int>(reply->error()))
                 .arg(status)
                 .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                      reply->errorString())
                 .arg(download.Received)
                 .arg(download.ContentLength)
                 .arg(download.FileName));
    // Closing flushes the buffered data; the size check below would otherwise see a shorter file.
    download.File.close();
    const QString path = download.File.fileName();
    // The checks run from transfer to write, size and hash, and the first failure found is the one
    // reported.
    QString failure = ReplyFailure(reply);
    if (failure.isEmpty() && download.Failed) {
        failure = "cannot write " + path + ": " + download.Failure;
    }
    // The file on disk is measured, not the received count: 900 bytes stored of 1000 announced
    // fails as "received 900 of 1000 bytes".
    if (failure.isEmpty() &&
        !(download.ContentLength > 0 && QFileInfo(path).size() == download.ContentLength)) {
        failure = QStringLiteral("received %1 of %2 bytes")
                      .arg(QFileInfo(path).size())
                      .arg(download.ContentLength);
    }
    // An entry carries its own hash, while the full archive's is in FFullSha256. The comparison is
    // case-sensitive and toHex() gives lower case, so the expected hash must be lower case; an
    // empty one fails.
    const QString expected = download.Entry ? download.Entry->Sha256 : FFullSha256;
    if (failure.isEmpty() &&
        (expected.isEmpty() || QString::fromLatin1(download.Sha256.result().toHex()) != expected)) {
        failure = download.FileName + " does not match its SHA-256";
        SetStatus(Subject(1205, failure));
    }
    if (!failure.isEmpty()) {
        LogThread->Log(QStringLiteral("ERROR"), download.Event("Error") + download.FileName +
                                                    " - " + download.Url + " - " + failure);
        QFile::remove(path);
        StopFailedDownload();
        return;
    }
    // Hands the verified archive to Unzip, which runs from a timer. An entry without an unzip path
    // goes into the installation folder itself.
    FUnzipEntry = download.Entry;
    FArchivePath = path;
    FTargetFolder = FInstallFolder + (download.Entry && !download.Entry->UnzipPath.isEmpty()
                                          ? download.Entry->UnzipPath + "/"
                                          : QString());
    After(100, &TUpdateChain::Unzip);
}

void TUpdateChain::Unzip() {
    const bool full = FArgs.Mode == QLatin1String("full");
    LogEvent(QStringLiteral("Unzip Start : %1 : %2 : %3").arg(FArgs.Mode, FArchivePath, InUse()));
    // Each value is taken and cleared in one go, so nothing from this archive is left for the next
    // one.
    const std::optional<TUpdateEntry> entry = std::exchange(FUnzipEntry, std::nullopt);
    const QString archive = std::exchange(FArchivePath, QString());
    const QString target = std::exchange(FTargetFolder, QString());
    QDir().mkpath(target);
    const QString fileName = QFileInfo(archive).fileName();

    // Declared before the agent, which only holds a reference to it.
    auto manager = platform::service::systemServiceManager();
    TNemrixServiceAgent agent(FInstallFolder, *manager);
    bool serviceStopped = false;
    // The service is stopped only while its own entry is unpacked in a part update. The outcome of
    // the stop is not checked; the install goes ahead.
    if (!full && FManifestInfo.HasServiceAgent && entry &&
        entry->Name == QLatin1String(TNemrixServiceAgent::ServiceName)) {
        SetStatus(Subject(9203, TNemrixServiceAgent::ServiceName));
        bool installed = false;
        agent.NemrixServiceAgentStopService(false, installed);
        serviceStopped = true;
    }
    SetStatus(Subject(4041, fileName));
    FProgress.Work = 50;
    FView.SetProgress(FProgress);
    // Runs before every archive, so a client opened during the download is not running when its
    // files are replaced.
    LogClientStop(QStringLiteral("Unzip"));
    const TUpdateInstallResult installed =
        InstallUpdateArchive(archive, FWorkFolder + "staging", target);
    // The archive is removed whether or not the install worked.
    QFile::remove(archive);
    if (installed.Ok) {
        SetStatus(Subject(4042, fileName));
        FProgress.Unpacked(full ? 0 : FUpdateIndex);
        FView.SetProgress(FProgress);
    } else {
        SetStatus(Subject(full ? 1206 : 1205, installed.Error));
        LogEvent(FStatus);
    }
    if (serviceStopped) {
        // The service is started even after a failed install. Its status text would replace the
        // failure reason that the stop box needs, so the earlier text is saved and put back.
        const QString status = FStatus;
        SetStatus(Subject(9206, TNemrixServiceAgent::ServiceName));
        bool started = false;
        agent.NemrixServiceAgentStartService(started);
        SetStatus(status);
    }
    LogEvent(QStringLiteral("Unzip End : %1 : %2").arg(FArgs.Mode, installed.Names.join(", ")));
    for (const QString& path : FTargetFileList) {
        if (QFileInfo::exists(path)) {
            LogEvent("Update Ver1 : " + path + " : " + TCommonClass::GetFileVersionText(path));
        } else {
            LogEvent("Update Ver2 : " + path);
        }
    }
    if (!installed.Ok) {
        StopFailedDownload();
    } else if (full) {
        // The manifest already verified is applied to the files the full archive brought.
        FArgs.Mode = QStringLiteral("part");
        ManifestReceived(std::exchange(FManifestBody, QByteArray()));
    } else {
        DoUpdate();
    }
}

void TUpdateChain::UpdateComplete() {
    LogEvent("UpdateComplete : " + FStartMode);
    try {
        namespace reg = platform::registry;
        auto key = reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\Update", true);
        // FStartMode and not FArgs.Mode, which already says "part" by now even for a run that
        // began as full.
        if (FStartMode.toLower() == QLatin1String("full")) {
            key->writeDword("InstallVer",
                            static_cast<quint32>(LauncherNumber(FArgs.NewInstallVer)));
        }
        key->writeDword("CurrentCount", static_cast<quint32>(LauncherNumber(FArgs.CurrentCount)));
        key->writeDword("MustCount", static_cast<quint32>(LauncherNumber(FArgs.MustCount)));
    } catch (const std::exception& failure) {
        LogThread->Log(QStringLiteral("ERROR"),
                       "UpdateComplete Error : " + QString::fromUtf8(failure.what()));
    }
    // Outside the try block, so a failure above does not skip it. It is reached only after every
    // entry was installed.
    if (QString error; !RememberUpdateSerial(static_cast<quint32>(FSerial), error)) {
        LogThread->Log(QStringLiteral("ERROR"), "UpdateSerial Error : " + error);
    }
    FView.ShowCompleteNotice();
    After(3000, &TUpdateChain::StartMainProgram);
}

// No batch file here: the client is started directly, as the user, with "/nemrix_update".
void TUpdateChain::StartMainProgram() {
    const QString client = ClientProgramPath(FInstallFolder);
    LogEvent("StartMainProgram Main : " + client);
    QString error;
    const TClientStart started =
        StartClient(FInstallFolder, {QStringLiteral("/nemrix_update")}, error);
    if (started == TClientStart::Refused) {
        // Cleared first; otherwise StopRun would try the start again and add the same refusal text
        // a second time.
        FClientStopped = false;
        FView.HideWindow();
        LogEvent(error);
        StopRun(LauncherText(1000), ClientRefusedText());
        return;
    }
    if (started == TClientStart::Started) {
        FClientStopped = false;
    } else {
        // Unlike a refusal, a failed start shows no box: the update is done, so the launcher just
        // closes.
        LogEvent("StartMainProgram Error : " + error);
    }
    FView.HideWindow();
    After(1500, &TUpdateChain::CloseRun);
}

void TUpdateChain::CloseRun() {
    LogEvent("Check Run : " + InUse());
    // Set before the callback, so a step still waiting on a timer does nothing.
    FEnded = true;
    FClose();
}

void TUpdateChain::StopFailedDownload() {
    StopRun(LauncherText(1000),
            FStatus + Crlf() + LauncherText(1237) + Crlf() + Crlf() + LauncherText(1238));
}

// An update that ends early leaves the old installation; its client comes back.
void TUpdateChain::StopRun(const QString& Caption, const QString& Text) {
    // The first ending wins; a later failure neither shows a second box nor starts another client.
    if (FEnded) {
        return;
    }
    FEnded = true;
    QString text = Text;
    if (FClientStopped) {
        QString error;
        // Started without "/nemrix_update", which only a completed update passes.
        const TClientStart started = StartClient(FInstallFolder, {}, error);
        if (started == TClientStart::Refused) {
            LogEvent(error);
            // The refusal is added to the reason for stopping, so one box tells the user both.
            text += Crlf() + Crlf() + ClientRefusedText();
        } else if (started == TClientStart::Failed) {
            LogEvent("StartMainProgram Error : " + error);
        }
    }
    FStopBox(Caption, text);
}
