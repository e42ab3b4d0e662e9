#pragma once
// TDmMain: the client's data module. Holds the timers that pace the run (opening, log-in steps,
// logged-on housekeeping, log-out clean-up), the network watcher that starts the opening, the
// HTTP clients of the service information and the version checks, and the screen capture.
// Everything runs on the main thread.

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

#include "uDmMainHost.h"
#include "uHttpCli.h"
#include "uIPWatch.h"

#include "uMainFrm.h"

// The texts of the capture's area selection.
struct TCaptureTexts {
    QString Caption, Instruction, CloseHint, CancelHint;
};

// What the data module asks of the machine; tests drive these instead of the real ones.
struct TDmMainSystem {
    std::function<QDateTime()> Now;
    std::function<bool()> IsNetworkAvailable;
    std::function<bool()> IsInternetConnected;
    std::function<int()> GetIdleSeconds;
    TIPWatch::TProbe HasNetworkAddress;
    // The user's dragged-out screen area, std::nullopt when cancelled.
    std::function<std::optional<QImage>(const TCaptureTexts&)> SelectScreenArea;
    int RetryIntervalMs = 2000;  // between two service-information requests
};

class TDmMain : public QObject {
    Q_OBJECT
public:
    // Unset members of system take the real machine's.
    explicit TDmMain(TDmMainHost& host, TDmMainSystem system = {}, QObject* parent = nullptr);
    ~TDmMain() override;

    // The window whose notice panel and bottom panel the timers move.
    void SetMainWindow(TFrmNemrix* window) { FMainWindow = window; }

    // The service-information read: mode 0, 100 ms, on.
    void StartUpdateCheck();
    // -1 failed or no counters, else ClassifyUpdate's answer. done runs once, later.
    void CheckUpdateTest(const QString& callerName, std::function<void(int)> done);
    // The web application's version, empty unless the server answered "SUCCESS".
    void CheckServerUpdateTestByPOST(const QString& callerName,
                                     std::function<void(const QString&)> done);
    // The full path of the captured JPEG file, empty when nothing was captured.
    QString CaptureRectangle(const QString& windowName);
    // Log-out: every timer off but the notice and bottom ones, the clients aborted, then the
    // download clean-up and the notice timer on.
    void StopForLogout();

    // The network rule, on every status change of the watcher.
    void IdIPWatchStatusChanged();
    // The controller's run state the timers share.
    TMainRunState& RunState() { return FHost.RunState(); }

    QString VersionUrl() const;
    // The one service-information reader of the run.
    TServiceJsonInfo& ServiceJsonInfo() { return FHost.ServiceJsonInfo(); }

    // The active client set, chosen once at creation by UseHttps.
    THttpCli* HttpCliServiceInfo;
    THttpCli* HttpCliUpdateCheckTest;
    THttpCli* HttpCliWebUpdateCheckTest;
    THttpCli* HttpCliProxyTest;
    TIPWatch* IdIPWatch;

    QTimer TimerDirectLogin, TimerUpdateCheck, TimerUpdateCheck2, TimerTerminate, TimerLoginAttempt,
        TimerDoLogin, TimerSuccessLoginAuth, TimerSuccessLogin, TimerWorkAfterLoadedMain,
        TimerCheckIdle, TimerDetectInternet, TimerCheckUpdateInLogon, TimerRovintaCheck,
        TimerLogout, TimerLoadLoginNotice, TimerShowMainBottom;
    // The timers' tags: TimerUpdateCheck's mode (0 send, 1 hand over, -1 idle), the Internet
    // detection's last state (0 up, -1 down), the log-in attempt counter, the notice mode.
    int TimerUpdateCheckTag = -1;
    int TimerDetectInternetTag = 0;
    int TimerLoginAttemptTag = 0;
    int TimerLoadLoginNoticeTag = 0;
    int TimerCheckIdleTag = 0;

private:
    void SetUpTimers();
    void TimerDirectLoginTimer();
    void TimerUpdateCheckTimer();
    void TimerUpdateCheck2Timer();
    void OnServiceInfoDone(const THttpResult& result);
    void TimerCheckIdleTimer();
    void TimerDetectInternetTimer();
    void TimerShowMainBottomTimer();
    void TimerLoadLoginNoticeTimer();
    void TimerLogoutTimer();
    void ScheduleServiceInfoRetry();

    TDmMainHost& FHost;
    TDmMainSystem FSystem;
    // The idle stretch under way has asked for the automatic lock already.
    bool FAutoLockAsked = false;
    QPointer<TFrmNemrix> FMainWindow;
};

extern TDmMain* DmMain;
