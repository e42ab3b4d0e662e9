/*
 * Drives the client's run as a chain of timers, each starting the next stage. The opening checks
 * the network and activates the watcher, whose report starts the update check; that fetches the
 * service information, retries on failure and finally calls the host's DoUpdate. While logged on,
 * repeating timers follow idle time and the Internet connection, and StopForLogout halts the
 * chain. The handlers share their progress through the timer tags, the attempt counter in
 * HttpCliServiceInfo->Tag and the host's run state, so the order in which these are set and the
 * timers started matters.
 */
#include "uMainDM.h"

#include "uCaptureAreaFrm.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_idle.h"
#include "uCommon_network.h"
#include "uGlobal.h"
#include "uJpeg.h"
#include "uMainFrm.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uServiceInfoAddress.h"
#include "uServiceJsonInfo.h"
#include "uUpdateCheck.h"

#include <QUrl>

#include <exception>

TDmMain* DmMain = nullptr;

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString ErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

QString Caption() {
    return GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저"));
}

// A moment as the log writes it; an unset one is the zero moment.
QString StampText(const QDateTime& moment) {
    const QDateTime shown = moment.isValid() ? moment : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    return '[' + shown.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")) + ']';
}

// Whole days between two moments, in either order.
qint64 WholeDaysBetween(const QDateTime& a, const QDateTime& b) {
    // The division drops the unfinished day: 6 days and 23 hours give 6.
    return qAbs(a.msecsTo(b)) / (24LL * 60 * 60 * 1000);
}

// More than 6 whole days means at least 7 full ones: 6 days 23 hours gives 6 and is false, 7 days
// exactly gives 7 and is true. An unset start moment never counts as long.
bool LongerThanSixDays(const QDateTime& since, const QDateTime& now) {
    return since.isValid() && WholeDaysBetween(since, now) > 6;
}

// A good reply reads "0 : 200 : OK : " and the URL; the error text is added only when there is
// one, so a time-out starts with "2 : 0 : " and an empty reason.
QString ResultLine(const THttpResult& result) {
    return QString::number(result.ErrorCode) + QStringLiteral(" : ") +
           QString::number(result.StatusCode) + QStringLiteral(" : ") + result.ReasonPhrase +
           QStringLiteral(" : ") + result.Url +
           (result.ErrorText.isEmpty() ? QString() : QStringLiteral(" : ") + result.ErrorText);
}

// HasNetworkAddress is left as it is, even when empty, because TIPWatch puts in its own probe for
// an empty one.
TDmMainSystem WithMachineDefaults(TDmMainSystem system) {
    if (!system.Now) {
        system.Now = &QDateTime::currentDateTime;
    }
    if (!system.IsNetworkAvailable) {
        system.IsNetworkAvailable = &TCommonClass::IsNetworkAvailable;
    }
    if (!system.IsInternetConnected) {
        system.IsInternetConnected = &TCommonClass::IsInternetConnected;
    }
    if (!system.GetIdleSeconds) {
        system.GetIdleSeconds = &TCommonClass::GetIdleSeconds;
    }
    if (!system.SelectScreenArea) {
        system.SelectScreenArea = &TFrmCaptureArea::SelectScreenArea;
    }
    return system;
}

}  // namespace

TDmMain::TDmMain(TDmMainHost& host, TDmMainSystem system, QObject* parent)
    : QObject(parent), FHost(host), FSystem(WithMachineDefaults(std::move(system))) {
    // DataModuleCreate: the active client set, chosen once.
    const QString prefix = UseHttps() ? QStringLiteral("SslHttpCli") : QStringLiteral("HttpCli");
    HttpCliServiceInfo = new THttpCli(prefix + QStringLiteral("ServiceInfo"), 30000, this);
    HttpCliUpdateCheckTest = new THttpCli(prefix + QStringLiteral("UpdateCheckTest"), 15000, this);
    HttpCliWebUpdateCheckTest =
        new THttpCli(prefix + QStringLiteral("WebUpdateCheckTest"), 15000, this);
    HttpCliProxyTest = new THttpCli(prefix + QStringLiteral("ProxyTest"), 30000, this);
    IdIPWatch = new TIPWatch(FSystem.HasNetworkAddress, 1000, this);
    connect(IdIPWatch, &TIPWatch::StatusChanged, this, &TDmMain::IdIPWatchStatusChanged);
    SetUpTimers();
}

TDmMain::~TDmMain() = default;

void TDmMain::SetUpTimers() {
    // A one-shot timer stops itself before its handler runs; a handler may start it again.
    const auto wire = [this](QTimer& timer, int intervalMs, bool oneShot, auto handler) {
        timer.setInterval(intervalMs);
        // The timer is captured by reference, which holds because the timers passed in are members
        // of this object, the context of the connection.
        connect(&timer, &QTimer::timeout, this, [this, &timer, oneShot, handler] {
            if (oneShot) {
                timer.stop();
            }
            (this->*handler)();
        });
    };
    const auto step = [this](QTimer& timer, int intervalMs, bool oneShot, TDmMainStep which) {
        timer.setInterval(intervalMs);
        connect(&timer, &QTimer::timeout, this, [this, &timer, oneShot, which] {
            if (oneShot) {
                timer.stop();
            }
            // An exception must not travel out of a slot into Qt's event loop, so it ends here. A
            // failing Terminate step is swallowed without a log line; the other steps log theirs.
            try {
                FHost.RunStep(which);
            } catch (const std::exception& error) {
                if (which != TDmMainStep::Terminate) {
                    LogEvent(QStringLiteral("TDmMain step Error: ") + ErrorText(error));
                }
            }
        });
    };
    // Only intervals and handlers are set here; no timer runs until some other code starts it.
    wire(TimerDirectLogin, 1000, true, &TDmMain::TimerDirectLoginTimer);
    wire(TimerUpdateCheck, 100, true, &TDmMain::TimerUpdateCheckTimer);
    wire(TimerUpdateCheck2, 100, true, &TDmMain::TimerUpdateCheck2Timer);
    step(TimerTerminate, 1000, true, TDmMainStep::Terminate);
    step(TimerLoginAttempt, 10, true, TDmMainStep::LoginAttempt);
    step(TimerDoLogin, 100, true, TDmMainStep::DoLogin);
    step(TimerSuccessLoginAuth, 10, true, TDmMainStep::SuccessLoginAuth);
    step(TimerSuccessLogin, 10, true, TDmMainStep::SuccessLogin);
    step(TimerWorkAfterLoadedMain, 1000, true, TDmMainStep::WorkAfterLoadedMain);
    wire(TimerCheckIdle, 1500, false, &TDmMain::TimerCheckIdleTimer);
    wire(TimerDetectInternet, 5000, false, &TDmMain::TimerDetectInternetTimer);
    // 72,000,000 ms is 20 hours between two checks.
    step(TimerCheckUpdateInLogon, 72'000'000, false, TDmMainStep::CheckUpdateInLogon);
    step(TimerRovintaCheck, 2000, false, TDmMainStep::RovintaCheck);
    wire(TimerLogout, 100, true, &TDmMain::TimerLogoutTimer);
    wire(TimerLoadLoginNotice, 2000, true, &TDmMain::TimerLoadLoginNoticeTimer);
    wire(TimerShowMainBottom, 1000, true, &TDmMain::TimerShowMainBottomTimer);
}

QString TDmMain::VersionUrl() const {
    // Scheme, host and port come from the service-information URL, so the version request goes to
    // the same server; the path is replaced and the query removed.
    QUrl address(FHost.ServiceJsonInfo().Url);
    address.setPath(QStringLiteral("/nemrix/pc/common/version"));
    address.setQuery(QString());
    return address.toString();
}

// The opening: once the main window exists, wait for the network, then run the network rule.
void TDmMain::TimerDirectLoginTimer() {
    try {
        TMainRunState& state = FHost.RunState();
        LogEvent(QStringLiteral("DirectLogin : ") + BoolText(IdIPWatch->IsOnline()) +
                 QStringLiteral(", ") + BoolText(state.FOnlineStarted));
        // Without a usable network the opening ends here: the message is shown and neither the
        // watcher nor a timer is started.
        if (!FSystem.IsNetworkAvailable()) {
            FHost.ThreadMessageBoxTerminate(
                Caption(),
                GetPluginLangStr(QStringLiteral("1058"),
                                 QStringLiteral("이 PC는 네트워크 사용이 준비되지 않았습니다.")));
            return;
        }
        // A watcher that is already online emits nothing until its state changes, so the rule has
        // to be run by hand.
        if (IdIPWatch->IsOnline()) {
            IdIPWatchStatusChanged();
            return;
        }
        // Must come before SetActive, which looks at once and may run IdIPWatchStatusChanged
        // before returning. Clearing the flag afterwards would erase the start that call has just
        // recorded.
        state.FOnlineStarted = false;
        IdIPWatch->SetActive(true);
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("DirectLogin Error: ") + ErrorText(error));
    }
}

void TDmMain::IdIPWatchStatusChanged() {
    try {
        TMainRunState& state = FHost.RunState();
        const bool online = IdIPWatch->IsOnline();
        LogEvent(QStringLiteral("IsOnline Network : ") + BoolText(online) + QStringLiteral(", ") +
                 BoolText(state.FOnlineStarted) + QStringLiteral(", ") +
                 QString::number(MyInfo.LoginState) + QStringLiteral(", ") +
                 BoolText(state.FTerminateBoxShown) + QStringLiteral(", ") +
                 StampText(state.FOfflineTime));
        // Once the terminating message has been shown, network changes no longer start or stop
        // anything.
        if (state.FTerminateBoxShown) {
            return;
        }
        const QDateTime now = FSystem.Now();
        // Going offline clears FOnlineStarted, so a connection that returns before log-in runs the
        // opening again. The moment is kept to measure the absence when the network comes back.
        if (!online) {
            state.FOnlineStarted = false;
            state.FOfflineTime = now;
            FHost.CloseCheckUpdateForm();
            return;
        }
        // A logged-on session never repeats the opening when the network returns; only the two age
        // limits are examined.
        if (MyInfo.LoginState == lsLoggedOn) {
            // A log-in, or an absence, of a week or more ends the session.
            if (LongerThanSixDays(state.FLogonTime, now)) {
                FHost.StopLoginAction(false, false);
            }
            if (LongerThanSixDays(state.FOfflineTime, now)) {
                FHost.StopLoginAction(false, false);
            }
            return;
        }
        // Keeps a second call while still online, such as the direct one from
        // TimerDirectLoginTimer, from starting another update check.
        if (state.FOnlineStarted) {
            return;
        }
        state.FOnlineStarted = true;
        // Tag 0 assumes the connection is up, so the first detection stays silent if it is and
        // reports only a loss.
        TimerDetectInternetTag = 0;
        TimerDetectInternet.start();
        FHost.ShowCheckUpdateForm();
        StartUpdateCheck();
        TimerLoadLoginNoticeTag = 1;
        TimerLoadLoginNotice.start();
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("IsOnline Network Error: ") + ErrorText(error));
    }
}

void TDmMain::StartUpdateCheck() {
    TimerUpdateCheckTag = 0;
    // The same timer also paces retries, and ScheduleServiceInfoRetry leaves its longer interval
    // behind, so the short one is restored here.
    TimerUpdateCheck.setInterval(100);
    TimerUpdateCheck.start();
}

// The mode in TimerUpdateCheckTag is kept, and restarting the single timer means that repeated
// calls still lead to one tick.
void TDmMain::ScheduleServiceInfoRetry() {
    TimerUpdateCheck.setInterval(FSystem.RetryIntervalMs);
    TimerUpdateCheck.start();
}

void TDmMain::TimerUpdateCheckTimer() {
    int& attempts = HttpCliServiceInfo->Tag;
    LogEvent(QStringLiteral("UpdateCheck: ") + QString::number(TimerUpdateCheckTag) +
             QStringLiteral(" : ") + QString::number(attempts) + QStringLiteral(" : ") +
             FHost.ServiceJsonInfo().Url);
    // The counter rises just before each request. From 0, the eleventh request leaves at 10 and
    // makes it 11; if that one fails too, the next tick sees 11 > 10 and gives up without starting
    // the timer again.
    if (attempts > 10) {
        FHost.ThreadMessageBoxTerminate(
            Caption(),
            GetPluginLangStr(QStringLiteral("1059"),
                             QStringLiteral("서버 정보를 정상적으로 수신하지 못했습니다.")) +
                QStringLiteral("\r\n") +
                GetPluginLangStr(QStringLiteral("1060"), QStringLiteral("프로그램을 종료합니다.")) +
                GetPluginLangStr(QStringLiteral("1051"),
                                 QStringLiteral("잠시 후 다시 시도하세요.")));
        return;
    }
    if (TimerUpdateCheckTag == 0) {
        try {
            // If a request is running, its callback fires inside this call with httperrAborted, a
            // code OnServiceInfoDone does not retry, so only the request started below goes on.
            HttpCliServiceInfo->Abort();
        } catch (const std::exception& error) {
            LogEvent(QStringLiteral("UpdateCheck Abort Error: ") + ErrorText(error));
        }
        TimerUpdateCheck2.start();
    } else if (TimerUpdateCheckTag == 1) {
        // The mode goes idle before the hand-over, so a stray tick does nothing. Resetting
        // attempts replaces the -1 that marked success and gives a later check its full number of
        // tries.
        TimerUpdateCheckTag = -1;
        attempts = 0;
        FHost.DoUpdate();
    }
}

void TDmMain::TimerUpdateCheck2Timer() {
    // Counted before sending, so a request that fails without any reply still uses up a try.
    ++HttpCliServiceInfo->Tag;
    HttpCliServiceInfo->Get(FHost.ServiceJsonInfo().Url,
                            [this](const THttpResult& result) { OnServiceInfoDone(result); });
}

// Decides what follows a request. A document the reader accepts with 0 switches the timer to mode
// 1, the hand-over; a rejected document or a missing reply leads to another try after
// RetryIntervalMs.
void TDmMain::OnServiceInfoDone(const THttpResult& result) {
    int& attempts = HttpCliServiceInfo->Tag;
    if (result.StatusCode > 0) {
        // The document arrived, whatever its status: only the reader judges it.
        int read = -1;
        try {
            read = FHost.ServiceJsonInfo().GetJsonInfo(result.Body);
            LogEvent(QStringLiteral("ServiceJson DocEnd GetJsonInfo: ") + QString::number(read));
        } catch (const std::exception& error) {
            LogEvent(QStringLiteral("ServiceJson DocEnd GetJsonInfo Error: ") + ErrorText(error));
        }
        if (read == 0) {
            // The value -1 marks the document as read and keeps the retry test at the end from
            // scheduling another request.
            attempts = -1;
            TimerUpdateCheckTag = 1;
            TimerUpdateCheck.setInterval(100);
            TimerUpdateCheck.start();
        } else {
            TimerUpdateCheckTag = 0;
            ScheduleServiceInfoRetry();
        }
    }
    LogEvent(QStringLiteral("ServiceJson RequestDone: ") + QString::number(TimerUpdateCheckTag) +
             QStringLiteral(" : ") + QString::number(attempts) + QStringLiteral(" : GET : ") +
             ResultLine(result));
    // Covers requests without an HTTP reply, which skipped the block above. A time-out, for
    // example, has status 0 and error code 2, so in mode 0 it is sent again. An aborted one is
    // not, since the client ended it on purpose.
    if (attempts != -1 && TimerUpdateCheckTag == 0 && result.ErrorCode != httperrNone &&
        result.ErrorCode != httperrAborted) {
        ScheduleServiceInfoRetry();
    }
}

void TDmMain::CheckUpdateTest(const QString& callerName, std::function<void(int)> done) {
    LogEvent(QStringLiteral("CheckUpdateTest : ") + callerName);
    // This client is separate from the opening's, so the check does not abort that request. A
    // second check while one is running does end the first, whose done then gets -1.
    HttpCliUpdateCheckTest->Get(
        FHost.ServiceJsonInfo().Url, [this, callerName, done](const THttpResult& result) {
            // Stays -1 on each path that yields no usable counters: no reply, a status other than
            // 200, a rejected document or an exception.
            int code = -1;
            try {
                LogEvent(QStringLiteral("CheckUpdateTest #1 : ") + callerName +
                         QStringLiteral(" - ") + ResultLine(result));
                if (result.ErrorCode == httperrNone && result.StatusCode == 200) {
                    // This is the run's shared reader, so the document read here goes through the
                    // same object the opening uses; its fields are used only after it returned 0.
                    TServiceJsonInfo& reader = FHost.ServiceJsonInfo();
                    const int read = reader.GetJsonInfo(result.Body);
                    LogEvent(QStringLiteral("CheckUpdateTest #2 : ") + callerName +
                             QStringLiteral(" - ") + QString::number(read));
                    if (read == 0) {
                        code = ClassifyUpdate(ProductInstallInfo, reader.InstallVer,
                                              reader.CurrentCount, reader.MustCount);
                    }
                }
            } catch (const std::exception& error) {
                LogEvent(QStringLiteral("CheckUpdateTest Error : ") + callerName +
                         QStringLiteral(" - ") + ErrorText(error));
                code = -1;
            }
            // Called outside the try, so an exception thrown by done itself is not taken for a
            // failed check and done is not called a second time.
            done(code);
        });
}

void TDmMain::CheckServerUpdateTestByPOST(const QString& callerName,
                                          std::function<void(const QString&)> done) {
    LogEvent(QStringLiteral("CheckServerUpdateTestByPOST : ") + callerName);
    // The post has an empty body. done gets an empty string on any error or on a status other than
    // 200.
    HttpCliWebUpdateCheckTest->Post(
        VersionUrl(), QByteArray(), [callerName, done](const THttpResult& result) {
            LogEvent(QStringLiteral("CheckServerUpdateTestByPOST #1 : ") + callerName +
                     QStringLiteral(" - ") + ResultLine(result));
            QString version;
            if (result.ErrorCode == httperrNone && result.StatusCode == 200) {
                const QByteArray body = result.Body.trimmed();
                // Only the first 1024 bytes are logged, so a large unexpected page cannot flood
                // the log; the whole trimmed body is still parsed.
                LogEvent(QStringLiteral("CheckServerUpdateTestByPOST #2 : ") + callerName +
                         QStringLiteral(" - ") + QString::fromUtf8(body.left(1024)));
                version = VersionFromReply(body);
            }
            done(version);
        });
}

void TDmMain::TimerCheckIdleTimer() {
    try {
        if (MyInfo.LoginState != lsLoggedOn) {
            return;
        }
        const int idle = FSystem.GetIdleSeconds();
        FHost.RunState().FIdleSeconds = idle;
        const int awayMinutes = MyInfo.NotifyMobileIdleTime;
        // Zero or a negative setting switches the feature off, and the away state is withdrawn on
        // each tick.
        if (awayMinutes <= 0) {
            FHost.SetSubStatusAutoAway(false);
        } else {
            // With 10 minutes the limit is 600 seconds: 600 idle seconds set the away state, 599
            // withdraw it. The flag is compared as well, so the host is called only when the state
            // has to change. The 64-bit product cannot overflow on a large setting.
            const qint64 limit = qint64(awayMinutes) * 60;
            if (idle >= limit && !MyInfo.IsIdleForMobileNotify) {
                FHost.SetSubStatusAutoAway(true);
            } else if (idle < limit && MyInfo.IsIdleForMobileNotify) {
                FHost.SetSubStatusAutoAway(false);
            }
        }
        const int lockMinutes = MyInfo.AutoLockIdleTime;
        // Below 1 minute the automatic lock is off; with 5 minutes it becomes due at 300 idle
        // seconds.
        const bool lockDue = lockMinutes >= 1 && idle >= qint64(lockMinutes) * 60;
        // Once an idle stretch: a lock that did not take is not asked for on every tick.
        if (lockDue && !MyInfo.IsAppLocked && !FAutoLockAsked) {
            FAutoLockAsked = true;
            LogEvent(QStringLiteral("Auto AppLock"));
            FHost.SetAppLock(true, false, QString(), false);
        }
        // Activity brings the idle time back under the limit and arms the lock for the next idle
        // stretch.
        if (!lockDue) {
            FAutoLockAsked = false;
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TimerCheckIdle Error: ") + ErrorText(error));
    }
}

void TDmMain::TimerDetectInternetTimer() {
    try {
        if (MyInfo.LoginState != lsLoggedOn) {
            return;
        }
        const bool connected = FSystem.IsInternetConnected();
        // The page is told only of changes: the tag holds the last reported state, so a connection
        // that stays up or stays down causes no further script calls.
        if (connected && TimerDetectInternetTag == -1) {
            TimerDetectInternetTag = 0;
            LogEvent(QStringLiteral("Detect Internet : On"));
            FHost.RunMainFrameScript(QStringLiteral("window.onInternetConnected(true);"));
        } else if (!connected && TimerDetectInternetTag == 0) {
            TimerDetectInternetTag = -1;
            LogEvent(QStringLiteral("Detect Internet : Off"));
            FHost.RunMainFrameScript(QStringLiteral("window.onInternetConnected(false);"));
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TDmMain onInternetConnected Error: ") + ErrorText(error));
    }
}

void TDmMain::TimerShowMainBottomTimer() {
    QWidget* view = FHost.MainBottomView();
    // FMainWindow is a QPointer that turns null when the window is destroyed, so a late tick finds
    // no window and does nothing.
    if (view != nullptr && FMainWindow) {
        FMainWindow->ShowMainBottom(view);
    }
}

void TDmMain::TimerLoadLoginNoticeTimer() {
    if (FMainWindow) {
        FMainWindow->ShowLoginNotice(false);
    }
}

void TDmMain::TimerLogoutTimer() {
    try {
        FHost.CancelPendingDownloads();
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TDmMain TimerLogoutTimer Error1: ") + ErrorText(error));
    }
}

// Timers stop before the clients are aborted, because Abort runs the callbacks at once: a running
// update check reports -1 and a version check an empty string before this method goes on.
// TimerLogout is stopped with the rest and started afterwards, so its 100 ms always count from
// this call.
void TDmMain::StopForLogout() {
    for (QTimer* timer :
         {&TimerDirectLogin, &TimerUpdateCheck, &TimerUpdateCheck2, &TimerTerminate,
          &TimerLoginAttempt, &TimerDoLogin, &TimerSuccessLoginAuth, &TimerSuccessLogin,
          &TimerWorkAfterLoadedMain, &TimerCheckIdle, &TimerDetectInternet,
          &TimerCheckUpdateInLogon, &TimerRovintaCheck, &TimerLogout}) {
        timer->stop();
    }
    for (THttpCli* client : {HttpCliServiceInfo, HttpCliProxyTest, HttpCliUpdateCheckTest,
                             HttpCliWebUpdateCheckTest}) {
        client->Abort();
    }
    TimerLogout.start();
    TimerLoadLoginNotice.start();
    // No peer may connect once the user is gone.
    FHost.StopP2PListener();
}

QString TDmMain::CaptureRectangle(const QString& windowName) {
    Q_UNUSED(windowName)  // the calling window's name; the capture covers every screen
    QString path;
    try {
        const TCaptureTexts texts{
            GetPluginLangStr(QStringLiteral("7050"), QStringLiteral("화면캡쳐")),
            GetPluginLangStr(QStringLiteral("7051"),
                             QStringLiteral("화면캡쳐할 영역을 드래그해주세요.")),
            GetPluginLangStr(QStringLiteral("7053"),
                             QStringLiteral("이 창을 닫으려면 F8을 누르세요.")),
            GetPluginLangStr(QStringLiteral("7052"),
                             QStringLiteral("화면캡쳐를 취소하려면 ESC를 누르세요.")),
        };
        const std::optional<QImage> picture = FSystem.SelectScreenArea(texts);
        // A cancelled selection and an empty image both leave the path empty, with no folder or
        // file created.
        if (picture && !picture->isNull()) {
            // No separator is put before "tmp", so LocalAppDataPath has to end with one.
            const QString folder = AppInfo.LocalAppDataPath + QStringLiteral("tmp");
            TCommonClass::ForceDirectoriesSafe(folder);
            const QString file = folder + QStringLiteral("/capture_") +
                                 TCommonClass::GetTimeStampId() + QStringLiteral(".jpg");
            SaveJpegFile(*picture, file);
            // Set only after the save has returned, so an exception while saving gives the caller
            // an empty path, not the name of a broken file.
            path = file;
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("CaptureRectangle Error: ") + ErrorText(error));
    }
    return path;
}
