// TMain: the log-in entry points of the main window, the data module and the browser event
// host, all handed to the log-in state machine.

#include "WebPage.h"
#include "uCheckUpdateFrm.h"
#include "uGlobal.h"
#include "uLoginFlow.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uMainLoginPorts.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uTrayPresence.h"

#include <QLineEdit>
#include <QUrl>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString BoolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

// Null until OnFormCreate has stored the window, so callers have to check it.
TFrmNemrix* TMain::Form() const {
    return FForm;
}

void TMain::DoLoginByForm() {
    FLogin->DoLoginByForm();
}

// Goes on from the update check in one of three ways: goOn false returns to the logged-out window,
// a logged-on state with complete credentials logs in again, and everything else loads the log-in
// page.
void TMain::DoUpdateCheckAfter(bool goOn) {
    LogEvent(QStringLiteral("DoUpdateCheckAfter Start: ") + BoolText(goOn) + ", " +
             QString::number(MyInfo.LoginState) + ", " + ProductUrlInfo.NemrixRoot);
    if (!goOn) {
        CloseCheckUpdateForm();
        SetLoginState(lsLoggedOut);
        FLoginPorts->ShowLoginState(lsLoggedOut, false);
        DoInitLogin();
        return;
    }
    // All three stored values are needed to log in again without the user. If one is empty, for
    // example AuthKind, the code falls through to the log-in page.
    if (MyInfo.LoginState == lsLoggedOn && !MyInfo.LoginUserName.isEmpty() &&
        !MyInfo.LoginPassword.isEmpty() && !MyInfo.AuthKind.isEmpty()) {
        FLogin->DoRealLogin(QString(), false, true);
        return;
    }
    CloseCheckUpdateForm();
    SetLoginState(lsLoggedOut);
    LogEvent(QStringLiteral("DoUpdateCheckAfter End: ") + ProductInstallInfo.Lang + ", " +
             QString::number(MyInfo.LoginState) + ", " +
             (FForm ? FForm->EditLoginCompanyCode->text() : QString()) + ", " +
             (FForm ? FForm->EditLoginID->text() : QString()));
    if (FMainPage) {
        // The language is percent-encoded so that a reserved character stays inside the value:
        // "a&b" is sent as lang=a%26b and does not start a second parameter.
        FMainPage->load(
            QUrl(ProductUrlInfo.NemrixRootUrl + QStringLiteral("loginpc?lang=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(ProductInstallInfo.Lang))));
    }
}

void TMain::DoInitLogin() {
    LogEvent(QStringLiteral("DoInitLogin"));
    if (!FForm) {
        return;
    }
    // With HideForm set the window stays hidden, but FShowsMainForm is still set, so the start
    // counts as having dealt with the main window.
    if (MyInfo.HideForm) {
        FShowsMainForm = true;
        FForm->hide();
    } else {
        OnFormOpen(true, false);
    }
}

void TMain::ShowCheckUpdateForm() {
    // Set directly: the opening's check is no log-in state worth storing.
    MyInfo.LoginState = lsLogin;
    // The window is made once with the main form as its parent and reused while the pointer is
    // set; raise brings a reused one to the front again.
    if (!FCheckUpdateForm)
        FCheckUpdateForm = new TFrmCheckUpdate(FForm);
    FCheckUpdateForm->ShowForm();
    FCheckUpdateForm->raise();
}

TFrmCheckUpdate* TMain::CheckUpdateForm() const {
    return FCheckUpdateForm;
}

void TMain::CloseCheckUpdateForm() {
    TFrmCheckUpdate::CloseUnlessShowingUpdate(FCheckUpdateForm);
}

// Tells whether this log-in state calls for the optimizing note, and also updates the flags behind
// it. After a start with FIsUpdate set, lsLoggingIn gives true; reaching lsLoggedOn clears the
// flag and sets FHasLocalStorage, so a later lsLoggingIn in the same run gives false.
bool TMain::TakeOptimizingNote(TLoginState state) {
    if (state == lsLoggedOn) {
        FHasLocalStorage = true;
        FIsUpdate = false;
    }
    return (state == lsLoggingIn || state == lsAuthenticated) && (!FHasLocalStorage || FIsUpdate);
}

void TMain::OnLoginTimer(TLoginTimer timer) {
    FLogin->OnTimer(timer);
}

void TMain::DoBeforeLogin() {
    FLogin->DoBeforeLogin();
}

void TMain::StopLoginAction(bool keepView, bool saveOnly) {
    FLogin->StopLoginAction(keepView, saveOnly);
}

void TMain::CallbackGetText_UserLogonCheck(const QString& text) {
    FLogin->CallbackGetText_UserLogonCheck(text);
}

void TMain::CallbackGetText_UserLogon(const QString& text) {
    FLogin->CallbackGetText_UserLogon(text);
}

void TMain::StartSuccessLoginTimer() {
    FLoginPorts->StartTimer(TLoginTimer::SuccessLogin, 10);
}

// No timer is started here: the call goes straight to RetryAttempt, and any waiting is up to the
// log-in state machine.
void TMain::StartLoginAttemptTimer() {
    FLogin->RetryAttempt();
}

void TMain::ReloadUserRegInfo() {
    TRegInfo::GetUserRegInfo();
}

// ForceDestroy drops the tray presence before the program has ended, so a session lock or a late
// call can find none; the notice is then skipped.
void TMain::SendToServerForNotifyMobile(bool away) {
    if (FTrayPresence) {
        FTrayPresence->SendToServerForNotifyMobile(away);
    }
}
