// TMain: the log-in entry points that the browser event host calls. The log-in sequence itself
// builds on these; here they do what the host's rules need of them.

#include "uGlobal.h"
#include "uMain.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uTrayPresence.h"

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

}  // namespace

void TMain::DoBeforeLogin() {
    LogEvent(QStringLiteral("DoBeforeLogin : %1").arg(MyInfo.LoginState));
}

void TMain::StopLoginAction(bool keepView, bool saveOnly) {
    LogEvent(QStringLiteral("StopLoginAction : %1, %2").arg(keepView).arg(saveOnly));
    if (!saveOnly) {
        MyInfo.TempOnly = false;
        SetLoginState(lsLoggedOut);
    }
}

void TMain::CallbackGetText_UserLogonCheck(const QString& text) {
    LogEvent(QStringLiteral("CallbackGetText_UserLogonCheck : %1").arg(text.size()));
}

void TMain::CallbackGetText_UserLogon(const QString& text) {
    LogEvent(QStringLiteral("CallbackGetText_UserLogon : %1").arg(text.size()));
}

void TMain::StartSuccessLoginTimer() {
    LogEvent(QStringLiteral("TimerSuccessLogin"));
}

void TMain::StartLoginAttemptTimer() {
    LogEvent(QStringLiteral("TimerLoginAttempt"));
}

void TMain::ReloadUserRegInfo() {
    TRegInfo::GetUserRegInfo();
}

void TMain::SendToServerForNotifyMobile(bool away) {
    if (FTrayPresence) {
        FTrayPresence->SendToServerForNotifyMobile(away);
    }
}
