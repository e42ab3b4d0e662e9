/*
 * Drives a log-in through a chain of timers and callbacks that lasts over many turns of the event
 * loop. A form log-in passes the LoginAttempt and DoLogin timers before DoRealLogin, while a
 * hand-over goes there directly. DoRealLogin asks for updates and the server version, then the
 * form is posted, and the reply in CallbackGetText_UserLogon starts the timer that opens the main
 * page. FAttempt numbers the attempts, so steps of an abandoned one can be told apart and dropped.
 * Failures end in StopLoginAction, which puts the state back to logged out.
 */
#include "uLoginFlow.h"

#include "uEncrypt.h"
#include "uLoginReply.h"
#include "uLoginTexts.h"

namespace {

QString BoolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// The timers StopLoginAction ends. A timer added to the flow belongs here too, or it can still
// fire after a log-out.
const TLoginTimer StoppedTimers[] = {TLoginTimer::LoginAttempt,
                                     TLoginTimer::DoLogin,
                                     TLoginTimer::SuccessLoginAuth,
                                     TLoginTimer::SuccessLogin,
                                     TLoginTimer::Logout,
                                     TLoginTimer::CheckIdle,
                                     TLoginTimer::DetectInternet,
                                     TLoginTimer::CheckUpdateInLogon,
                                     TLoginTimer::WorkAfterLoadedMain};

constexpr int ServerVersionTries = 6;
constexpr int DetectInternetMs = 5000;

}  // namespace

// Keeps the record and the stored copy in step; writing LoginState directly would let them differ.
void TLoginFlow::SetState(TLoginState state) {
    FInfo.LoginState = state;
    FPorts.StoreLoginState(state);
}

// The attempt is ended before the box appears, so its timers are stopped and the state is already
// logged out while the user reads.
void TLoginFlow::StopWithBox(const QString& text) {
    StopLoginAction(false, false);
    FPorts.ShowBox(LoginBoxCaption(), text);
}

void TLoginFlow::DoBeforeLogin() {
    // The last value tells only whether the password is empty; the password itself stays out of
    // the log.
    FPorts.Log(QStringLiteral("DoBeforeLogin : ") + BoolText(FInfo.TempOnly) + ", " +
               BoolText(FInfo.AutoLogin) + ", " + FInfo.CompanyCode + ", " + FInfo.UserID + ", " +
               BoolText(FInfo.Password.isEmpty()));
    FPorts.Log(QStringLiteral("Auto Login : ") + BoolText(FInfo.AutoLogin));
    FPorts.InitLogin();
    // Filled by position, so the order has to follow the members of TBeforeLoginInput. The sixth
    // value joins company and user with a dot: "c1" and "kim" give "c1.kim".
    const TBeforeLoginInput in{FInfo.TempOnly,     FInfo.AutoLogin,
                               FInfo.UserID,       FInfo.Password,
                               FInfo.LoginAuthKey, FInfo.CompanyCode + "." + FInfo.UserID,
                               FPorts.PassPhrase()};
    switch (DecideBeforeLogin(in)) {
        case TBeforeLoginAction::DoLoginOnly:
            DoLoginOnly();
            break;
        case TBeforeLoginAction::DoLogin:
            DoLogin();
            break;
        case TBeforeLoginAction::Nothing:
            break;
    }
}

void TLoginFlow::DoLoginByForm() {
    const TLoginFormCheck check = CheckLoginForm(FInfo.LoginType, FPorts.CompanyText(),
                                                 FPorts.IdText(), FPorts.PasswordText());
    if (!check.BoxText.isEmpty())
        FPorts.ShowBox(LoginBoxCaption(), check.BoxText);
    if (check.Focus != TLoginField::None)
        FPorts.Focus(check.Focus);
    if (!check.Send)
        return;
    // Company and id lose blanks at their ends; the password is taken as typed, since a blank may
    // belong to it.
    FInfo.CompanyCode = FPorts.CompanyText().trimmed();
    FInfo.UserID = FPorts.IdText().trimmed();
    FInfo.Password = FPorts.PasswordText();
    DoLogin();
}

void TLoginFlow::DoLogin() {
    FPorts.Log(QStringLiteral("DoLogin : ") + FInfo.CompanyCode);
    // The new number makes callbacks still under way for an earlier attempt out of date.
    ++FAttempt;
    FPorts.SaveCommonSettings();
    FPorts.StartTimer(TLoginTimer::DetectInternet, DetectInternetMs);
    SetState(lsLoginCheck);
    FPorts.ShowLoginState(lsLoginCheck, false);
    // Reset before the timer starts, because OnTimer counts its passes and ends the log-in on the
    // second.
    FAttemptCount = 0;
    FPorts.StartTimer(TLoginTimer::LoginAttempt, 10);
}

// Goes straight to lsLoggingIn and skips the LoginAttempt and DoLogin timers, whose check for a
// typed password would stop a log-in that relies on the handed-over texts. The result is true
// whatever becomes of the attempt.
bool TLoginFlow::DoLoginOnly() {
    FPorts.Log(QStringLiteral("DoLogin Only"));
    ++FAttempt;
    // Cleared before the settings are saved, so they are saved with the flag already down.
    FInfo.TempOnly = false;
    FPorts.SaveCommonSettings();
    FPorts.StartTimer(TLoginTimer::DetectInternet, DetectInternetMs);
    SetState(lsLoggingIn);
    FPorts.ShowLoginState(lsLoggingIn, false);
    DoRealLogin(FInfo.UserID, true, false);
    return true;
}

void TLoginFlow::HandOverLogin(bool otherUserLoggedOn) {
    if (otherUserLoggedOn) {
        // The new user must not inherit the first one's session: a full log-out, keeping
        // the handed-over id and texts.
        const QString company = FInfo.CompanyCode, id = FInfo.UserID;
        const TOneTimeInfo info{FInfo.TempOnlyInfo1, FInfo.TempOnlyInfo2, FInfo.TempOnlyInfo3};
        StopLoginAction(false, false);
        // StopLoginAction has just reread company and id from the form, which may still show the
        // first user; the copies put the new user back.
        FInfo.CompanyCode = company;
        FInfo.UserID = id;
        FInfo.TempOnlyInfo1 = info.Info1;
        FInfo.TempOnlyInfo2 = info.Info2;
        FInfo.TempOnlyInfo3 = info.Info3;
    }
    DoLoginOnly();
}

// Leaves FAttemptCount alone. After a first pass the count is 1, so the next one makes it 2 and
// OnTimer ends the log-in with the communication box.
void TLoginFlow::RetryAttempt() {
    FPorts.StartTimer(TLoginTimer::LoginAttempt, 10);
}

void TLoginFlow::OnTimer(TLoginTimer timer) {
    // Makes each timer fire once. It has to come first: stopped after the switch, a timer that a
    // case had started again would be lost.
    FPorts.StopTimer(timer);
    switch (timer) {
        case TLoginTimer::LoginAttempt: {
            ++FAttemptCount;
            if (FAttemptCount == 2) {
                FAttemptCount = 0;
                StopWithBox(LoginText(1317, QStringLiteral("서버와의 통신 문제로 인해 로그인이 "
                                                           "실패했습니다.")));
                return;
            }
            // A certificate user needs only the id; any other log-in type needs id and password.
            const bool ready = FInfo.LoginType == 1
                                   ? !FInfo.UserID.isEmpty()
                                   : !FInfo.UserID.isEmpty() && !FInfo.Password.isEmpty();
            if (ready)
                FPorts.StartTimer(TLoginTimer::DoLogin, 100);
            else
                StopWithBox(LoginText(1315, QStringLiteral("로그인 정보가 존재하지 않습니다.")));
            return;
        }
        case TLoginTimer::DoLogin:
            if (FInfo.LoginType == 1) {
                FPorts.StartCertificateLogin();
                return;
            }
            DoRealLogin(FInfo.UserID, false, false);
            // The state is read after the call, since callbacks that answered at once may already
            // have changed it.
            FPorts.ShowLoginState(FInfo.LoginState, false);
            return;
        case TLoginTimer::SuccessLoginAuth: {
            // The user may have logged out between the reply and this pass; the main page is then
            // not opened.
            if (FInfo.LoginState == lsLoggedOut)
                return;
            SetState(lsAuthenticated);
            const QString main = RootUrl() + QStringLiteral("pc/main");
            // The addresses are compared exactly. A frame already on the main page is reloaded, so
            // the page starts anew under this log-in.
            if (FPorts.FrameUrl() != main) {
                FPorts.Log(QStringLiteral("Go Main"));
                FPorts.LoadUrl(main);
            } else {
                FPorts.Log(QStringLiteral("Go Reload Main"));
                FPorts.Reload();
            }
            return;
        }
        case TLoginTimer::SuccessLogin:
            FPorts.Log(QStringLiteral("Logon State : %1").arg(int(FInfo.LoginState)));
            // A pass after a log-out does nothing, and a second pass while logged on does not
            // repeat the work below.
            if (FInfo.LoginState == lsLoggedOut || FInfo.LoginState == lsLoggedOn)
                return;
            // Set before the settings are loaded and EnterLoggedOn is called, so code that looks
            // at the state from there finds it logged on.
            SetState(lsLoggedOn);
            FPorts.SaveCommonSettings();
            FPorts.LoadUserSettings();
            FPorts.Log(QStringLiteral("Logon : Success"));
            FPorts.ShowLoginState(lsLoggedOn, false);
            FPorts.StartTimer(TLoginTimer::WorkAfterLoadedMain, 1000);
            FInfo.IsIdleForMobileNotify = true;
            FPorts.EnterLoggedOn();
            return;
        case TLoginTimer::WorkAfterLoadedMain:
            // One second has passed since the log-on, so both the state and the browser are tested
            // again before the script runs.
            if (FInfo.LoginState == lsLoggedOn && FPorts.HasMainBrowser())
                FPorts.RunScript(QStringLiteral("window.onWorkAfterLoadedMain();"));
            return;
        // These have no further work here; the stop at the top is the whole effect.
        case TLoginTimer::CheckIdle:
        case TLoginTimer::DetectInternet:
        case TLoginTimer::CheckUpdateInLogon:
        case TLoginTimer::Logout:
            return;
    }
}

// Packs what the attempt needs into one value, copied into each callback, so later changes to the
// one-time texts in FInfo do not reach it. Members are set in order: the number is raised first
// and the last 0 is the update kind, filled in when CheckUpdate answers.
void TLoginFlow::DoRealLogin(const QString& realId, bool credentialMode, bool reuseFields) {
    TRealLogin login{++FAttempt,
                     realId,
                     credentialMode,
                     reuseFields,
                     {FInfo.TempOnlyInfo1, FInfo.TempOnlyInfo2, FInfo.TempOnlyInfo3},
                     0};
    FPorts.Log(QStringLiteral("DoRealLogin: ") + realId + ", " + BoolText(credentialMode) + ", " +
               BoolText(reuseFields));
    FPorts.CheckUpdate([this, login](int n) mutable {
        if (!Current(login.Attempt))
            return;
        FPorts.Log(QStringLiteral("DoRealLogin : CheckUpdate : %1").arg(n));
        // 3 asks for the full update at once, without the server version. Other results are kept:
        // 1 and 2 lead to a partial update, but only after the version has been compared.
        if (n == 3) {
            UpdateOrPost(login, TLoginUpdate::Full);
            return;
        }
        login.UpdateKind = n;
        AskServerVersion(login, 1);
    });
}

void TLoginFlow::AskServerVersion(const TRealLogin& login, int tries) {
    FPorts.ServerVersion([this, login, tries](const QString& version) {
        if (!Current(login.Attempt))
            return;
        if (version.isEmpty()) {
            // Tries 1 to 5 ask again after a second each; an empty answer to try 6 ends the log-in
            // with a box. That is five waits, on top of the time the requests take.
            if (tries < ServerVersionTries) {
                FPorts.Later(1000, [this, login, tries] {
                    // Tested again because the user can cancel or start another log-in during that
                    // second.
                    if (Current(login.Attempt))
                        AskServerVersion(login, tries + 1);
                });
                return;
            }
            StopWithBox(LoginText(1235, QStringLiteral("업데이트 정보를 수신할 수 없습니다.")));
            return;
        }
        const QString stored = FPorts.StoredWebVersion(version);
        FPorts.Log(QStringLiteral("DoRealLogin : GetServerVersion : ") + version + " : " + stored);
        // A changed web version comes before a partial update, and that before missing resources.
        // With "1.2" stored and "1.3" from the server the kind is WebChanged. An empty stored
        // version is no change, so the later tests still run.
        if (!stored.isEmpty() && stored != version) {
            UpdateOrPost(login, TLoginUpdate::WebChanged);
            return;
        }
        if (login.UpdateKind == 1 || login.UpdateKind == 2) {
            UpdateOrPost(login, TLoginUpdate::Part);
            return;
        }
        // With a debugger attached, missing resources do not hold up the log-in.
        if (!FPorts.DebuggerAttached() && FPorts.ResourcesMissing()) {
            UpdateOrPost(login, TLoginUpdate::DropResources);
            return;
        }
        PostLogin(login);
    });
}

void TLoginFlow::PostLogin(const TRealLogin& login) {
    // With ReuseFields the user name, password and kind left in FInfo by an earlier call are
    // posted again and no new credentials are built.
    if (!login.ReuseFields) {
        if (login.RealId.trimmed().isEmpty()) {
            FPorts.Log(QStringLiteral("DoRealLogin : ARealID empty"));
            StopLoginAction(false, false);
            return;
        }
        // Has to be set before the form is posted, as CallbackGetText_UserLogon takes a reply only
        // in this state.
        SetState(lsLoggingIn);
        const std::optional<TLoginCredentials> credentials = PrepareLoginCredentials(
            FInfo.CompanyCode, login.RealId, FInfo.Password, login.CredentialMode, login.Info);
        if (!credentials) {
            FPorts.Log(QStringLiteral("DoRealLogin : LoginInfo empty"));
            StopLoginAction(false, false);
            return;
        }
        FInfo.AuthKind = credentials->AuthKind;
        FInfo.LoginUserName = credentials->LoginUserName;
        FInfo.LoginPassword = credentials->LoginPassword;
        // Replaced only when the preparation gave one; otherwise the earlier value stays.
        if (credentials->EncPassword)
            FInfo.EncPassword = *credentials->EncPassword;
        // Made from the user name with the pass phrase. DoBeforeLogin hands the key on together
        // with the same phrase, so the two have to match.
        FInfo.LoginAuthKey =
            TEncryptClass::CryptString(true, FInfo.LoginUserName, FPorts.PassPhrase());
    }
    TLoginFormFields fields = FPorts.FormBase();
    fields.UserName = FInfo.LoginUserName;
    fields.Password = FInfo.LoginPassword;
    fields.AuthKind = FInfo.AuthKind;
    fields.CompanyCode = FInfo.CompanyCode;
    fields.Info = login.Info;
    FPorts.PostForm(RootUrl() + QStringLiteral("loginProcess"), BuildLoginFormBody(fields));
    FPorts.Log(QStringLiteral("DoRealLogin Request"));
}

void TLoginFlow::UpdateOrPost(const TRealLogin& login, TLoginUpdate kind) {
    // False means no update began, and the log-in goes on at once. When one did begin, the form is
    // not posted by this call.
    if (!FPorts.StartUpdate(kind))
        PostLogin(login);
}

void TLoginFlow::StopLoginAction(bool keepCredentials, bool shuttingDown) {
    // Read before SetState overwrites it; ShowLoginState needs to know further down whether a
    // session was open.
    const bool wasLoggedOn = FInfo.LoginState == lsLoggedOn;
    FPorts.Log(QStringLiteral("TMain StopLoginAction: ") + BoolText(keepCredentials) + ", " +
               BoolText(shuttingDown) + ", " + BoolText(wasLoggedOn) + ", " +
               BoolText(FInfo.TempOnly));
    const TStopLoginPlan plan = PlanStopLogin(keepCredentials, shuttingDown);
    // Every step of the attempt under way is abandoned.
    ++FAttempt;
    if (plan.StopTimers) {
        for (const TLoginTimer timer : StoppedTimers)
            FPorts.StopTimer(timer);
    }
    SetState(lsLoggedOut);
    FPorts.ForgetOnlineStart();
    // The form's texts replace the record, so a caller that wants other values kept has to put
    // them back afterwards, as HandOverLogin does.
    FInfo.CompanyCode = FPorts.CompanyText().trimmed();
    FInfo.UserID = FPorts.IdText().trimmed();
    FPorts.ClearPasswordEdit();
    // Done before the settings are saved, so the saved state no longer holds what is cleared here.
    if (plan.ClearCredentials) {
        ClearText(FInfo.Password);
        FInfo.LoginAuthKey.clear();
        FInfo.TempOnly = false;
    }
    FPorts.SaveCommonSettings();
    FPorts.SaveUserSettings();
    if (plan.ResetView) {
        FPorts.ResetLoginView(keepCredentials);
        FPorts.ShowLoginState(lsLoggedOut, wasLoggedOn);
        FPorts.ResetInfoBars();
    }
    if (plan.LeaveServerSession) {
        if (FPorts.HasMainBrowser()) {
            // Without a connection the log-out address cannot be reached, so the blank page takes
            // the session's page away instead.
            if (FPorts.IsInternetConnected()) {
                FPorts.Log(QStringLiteral("TMain Call logout - 2"));
                FPorts.LoadUrl(RootUrl() + QStringLiteral("logout"));
            } else {
                FPorts.Log(QStringLiteral("TMain Call logout - 1"));
                FPorts.LoadUrl(QStringLiteral("about:blank"));
            }
        }
        // Logout is among the timers stopped above, so it has to be started after that loop.
        FPorts.StartTimer(TLoginTimer::Logout, 100);
        FPorts.AbortServerRequests();
        FPorts.LeaveSession();
    }
    FPorts.ClearLocalResource();
    FPorts.StopPlugins();
}

void TLoginFlow::CallbackGetText_UserLogonCheck(const QString& text) {
    FPorts.LoadUrl(QStringLiteral("about:blank"));
    // Relies on the order of the state values: from lsLoggingIn upwards the log-in is past this
    // check, and a late answer is dropped.
    if (FInfo.LoginState >= lsLoggingIn)
        return;
    const TLogonCheckReply reply = ReadLogonCheckReply(text);
    FPorts.Log(QStringLiteral("CallbackGetText_UserLogonCheck RESULT: ") + reply.ResultText);
    const QString failText =
        LoginText(1302, QStringLiteral("로그인 확인 과정에서 에러가 발생했습니다."));
    switch (reply.Result) {
        case TLogonCheckResult::Success:
            // A reply without a list gives an empty one, so the list of an earlier log-in does not
            // remain.
            FInfo.LogonCheckList = reply.List.value_or(QJsonArray());
            SetState(lsLoggingIn);
            // Gives the attempt a fresh first pass; a count of 1 left from before would end it as
            // the second.
            FAttemptCount = 0;
            FPorts.StartTimer(TLoginTimer::LoginAttempt, 10);
            return;
        case TLogonCheckResult::Fail:
            FPorts.Log(QStringLiteral("CallbackGetText_UserLogonCheck FAIL 2"));
            StopWithBox(failText);
            return;
        case TLogonCheckResult::Other:
        case TLogonCheckResult::NotJson:
            FPorts.Log(QStringLiteral("CallbackGetText_UserLogonCheck FAIL 3 - ") + text);
            if (FAttemptCount < 2)
                StopWithBox(failText);
            return;
    }
}

void TLoginFlow::CallbackGetText_UserLogon(const QString& text) {
    FPorts.LoadUrl(QStringLiteral("about:blank"));
    // StopLoginAction leaves this state, so a reply that arrives after a stop is dropped.
    if (FInfo.LoginState != lsLoggingIn)
        return;
    const TLoginReply reply = ReadLoginReply(text);
    FPorts.Log(QStringLiteral("CallbackGetText_UserLogon RESULT: ") + reply.Code);
    const TLoginReplyAction action = DecideLoginReply(reply, text, FAttemptCount);
    // The success line waits until ShowRestartMessage has let the log-in go on.
    if (!action.LogLine.isEmpty() && action.Kind != TLoginReplyKind::Success)
        FPorts.Log(action.LogLine);
    switch (action.Kind) {
        case TLoginReplyKind::Success:
            ApplyLoginUserInfo(reply, FInfo);
            // False ends the handling here: the user's data is already in the record, but the
            // timer that opens the main page is not started.
            if (!FPorts.ShowRestartMessage())
                return;
            FPorts.Log(action.LogLine);
            FPorts.StartTimer(TLoginTimer::SuccessLoginAuth, 10);
            return;
        case TLoginReplyKind::AuthFail:
        case TLoginReplyKind::FailBox:
            StopWithBox(action.BoxText);
            // The focus comes after the stop, which empties the password edit and may reset the
            // view; set earlier, it could be lost.
            if (action.FocusPassword)
                FPorts.Focus(TLoginField::Password);
            return;
        case TLoginReplyKind::Ignored:
            return;
    }
}
