// TUpdateChain: the signed manifest, fetched and verified before anything of the update is used.

#include "uUpdateChain.h"

#include "uUpdateChainSupport.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "Registry.h"
#include "ServiceControl.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uLauncherTexts.h"
#include "uService_NemrixServiceAgent.h"
#include "uUpdateIntegrity.h"

using namespace update_chain;

// Two requests in a row, the manifest and then its signature; the body is not used until both are
// in. A failed request goes to ManifestFailed and may be tried again, while a signature that does
// not verify goes to RefuseManifest and ends the run.
void TUpdateChain::RequestManifest() {
    FManifestBody.clear();
    FManifestReply = Get(QUrl(FManifestInfo.Url), false);
    // The handler captures its own pointer because FManifestReply points to the signature request
    // once that has started.
    connect(FManifestReply, &QNetworkReply::finished, this, [this, reply = FManifestReply] {
        reply->deleteLater();
        const QString failure = ReplyFailure(reply);
        LogEvent(QStringLiteral("UpdateInfoRequestDone : %1").arg(FManifestTag));
        if (!failure.isEmpty()) {
            ManifestFailed(failure);
            return;
        }
        // These exact bytes are verified and later parsed. They travel by value into the second
        // handler, since the reply they came from is already due for deletion.
        const QByteArray body = reply->readAll();
        // The signature lies beside the manifest.
        QNetworkReply* signature = Get(QUrl(FManifestInfo.Url + ".sig"), false);
        FManifestReply = signature;
        connect(signature, &QNetworkReply::finished, this, [this, signature, body] {
            signature->deleteLater();
            if (const QString failure = ReplyFailure(signature); !failure.isEmpty()) {
                ManifestFailed("signature: " + failure);
                return;
            }
            if (const QString refused =
                    VerifyManifestSignature(body, signature->readAll(), FTrustedKeys);
                !refused.isEmpty()) {
                RefuseManifest(refused);
                return;
            }
            ManifestVerified(body);
        });
    });
}

// A signed manifest: its serial may not go back, and a full run needs the full archive's hash.
void TUpdateChain::ManifestVerified(const QByteArray& Body) {
    QString error;
    const auto head = ReadUpdateManifestHead(Body, error);
    if (!head) {
        RefuseManifest(error);
        return;
    }
    // Checked before FSerial is set, so a refused manifest leaves FSerial as it was.
    if (const QString problem = UpdateSerialProblem(head->Serial); !problem.isEmpty()) {
        RefuseManifest(problem);
        return;
    }
    FSerial = head->Serial;
    if (FArgs.Mode == QLatin1String("full")) {
        if (head->FullSha256.isEmpty()) {
            RefuseManifest(QStringLiteral("the manifest gives no SHA-256 of ") + FullArchiveName);
            return;
        }
        // Full mode parks the body instead of reading its entries now; hash and body must both be
        // in place before FullUpdate runs.
        FFullSha256 = head->FullSha256;
        FManifestBody = Body;
        FullUpdate();
        return;
    }
    ManifestReceived(Body);
}

void TUpdateChain::RefuseManifest(const QString& Reason) {
    // -1 marks the manifest stage as over: a request that fails after this is logged by
    // ManifestFailed but not retried.
    FManifestTag = -1;
    LogThread->Log(QStringLiteral("ERROR"), "GetUpdateJsonInfo Error: " + Reason);
    StopRun(LauncherText(1000), QStringLiteral("업데이트 체크 에러: ") + Crlf() + Crlf() + Reason);
}

// Every failed request goes into the retry path, so the six-try limit applies.
void TUpdateChain::ManifestFailed(const QString& Reason) {
    LogEvent("HttpCliUpdateInfoRequestError : " + QString::number(FManifestTag) + " : " + Reason);
    if (FManifestTag != -1) {
        StartPartUpdate();
    }
}

void TUpdateChain::ManifestReceived(const QByteArray& Body) {
    const int result = FManifestInfo.GetUpdateJsonInfo(Body, FInstallFolder, FTargetFileList,
                                                       LauncherNumber(FArgs.InstallVer));
    LogEvent(QStringLiteral("UpdateInfoDocEnd : %1").arg(result));
    // 0 also covers a manifest that selects nothing. A missing or empty list (1 or 2) is treated
    // like a failed fetch and requested again; other results end the run with the reader's own
    // message.
    if (result == 0) {
        FManifestTag = -1;
        After(2000, &TUpdateChain::ActOnManifest);
    } else if (result == 1 || result == 2) {
        StartPartUpdate();
    } else {
        FManifestTag = -1;
        StopRun(LauncherText(1000), QStringLiteral("업데이트 체크 에러: ") + Crlf() + Crlf() +
                                        FManifestInfo.ErrorMessage);
    }
}

void TUpdateChain::ActOnManifest() {
    FUpdateIndex = -1;
    // Three entries give a total bar of 330 points; none still gives 110, so the percentage never
    // divides by zero.
    FProgress.Begin(static_cast<int>(FManifestInfo.Entries.size()));
    FView.SetProgress(FProgress);
    // The manager is declared before the agent that works on it, so it is destroyed after the
    // agent.
    auto manager = platform::service::systemServiceManager();
    TNemrixServiceAgent agent(FInstallFolder, *manager);
    bool installed = false;
    if (FManifestInfo.HasServiceAgent) {
        SetStatus(Subject(9209, TNemrixServiceAgent::ServiceName));
        agent.NemrixServiceAgentStartService(installed);
    } else {
        SetStatus(Subject(9200, TNemrixServiceAgent::ServiceName));
        agent.NemrixServiceAgentStopService(true, installed);
    }
    DoUpdate();
}
