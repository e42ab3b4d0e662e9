// TMain: the certificate requests (log-in, unlock and the page's own) and what their results do.

#include "uEpkiLogin.h"
#include "uGlobal.h"
#include "uLoginFlow.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"

#include <QLineEdit>
#include <QWebEnginePage>

#include <exception>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

}  // namespace

// The log-in object and its page are made on the first request and reused by the ones after it.
// The page must exist first, because TEpkiLogin is given its raw pointer.
void TMain::DoLoginEPKI(const QString& kind, const QString& data) {
    if (!FEpkiLogin) {
        FPkiAuthPage = FProfile ? std::make_unique<QWebEnginePage>(FProfile)
                                : std::make_unique<QWebEnginePage>();
        TEpkiLoginPorts ports;
        // These ports read MyInfo when they are called, not when they are built, so a reused
        // log-in object sees the current user and state.
        ports.LoggedOut = [] { return MyInfo.LoginState == lsLoggedOut; };
        ports.UserId = [] { return MyInfo.UserID; };
        ports.PortalHost = [] { return MyInfo.EpkiPortalHost; };
        ports.ShowBox = [this](const QString& text) {
            ThreadMessageBox(
                GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")), text);
        };
        ports.ResultAction = [this](const QString& requestKind, const QString& requestData,
                                    bool ok) { EpkiResultAction(requestKind, requestData, ok); };
        FEpkiLogin = std::make_unique<TEpkiLogin>(FPkiAuthPage.get(), std::move(ports));
    }
    FEpkiLogin->DoLoginEPKI(kind, data);
}

// Results of DoLoginEPKI come back here, and kind picks the receiver: LOGIN goes on with the
// log-in or stops it, LOCK goes to the application lock, WEB answers the page. A result of another
// kind is dropped without a log line.
void TMain::EpkiResultAction(const QString& kind, const QString& data, bool ok) {
    if (kind == u"LOGIN") {
        if (ok) {
            MyInfo.Password = MyInfo.UserID;
            FLogin->DoRealLogin(MyInfo.UserID, false, false);
        } else {
            StopLoginAction(false, false);
        }
    } else if (kind == u"LOCK") {
        EpkiUnlock(ok);
    } else if (kind == u"WEB") {
        OnEPKIAuthResult(data, ok);
    }
}

// Calls the page's onEPKIAuth with data first and the outcome second. An exception from building
// or running the script ends here as a log line, so it does not reach the certificate log-in that
// reported the result.
void TMain::OnEPKIAuthResult(const QString& data, bool ok) {
    try {
        RunMainFrameScript(
            BuildPageCallback(QStringLiteral("onEPKIAuth"), {TJsArg(data), TJsArg(ok)}));
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TMain OnEPKIAuthResult Error: ") +
                 QString::fromUtf8(error.what()));
    }
}

// Success lifts the lock through SetAppLock, with an empty password because the certificate has
// taken its place. Failure leaves the lock as it is and only puts the cursor back.
void TMain::EpkiUnlock(bool ok) {
    if (ok) {
        SetAppLock(false, false, QString(), false);
        return;
    }
    QLineEdit* edit = FForm ? FForm->EditLockRelease : nullptr;
    // ShowLockPage hides this field when the lock has no password row, and then there is nothing
    // to focus.
    if (edit && edit->isVisible() && edit->isEnabled()) {
        edit->setFocus();
    }
}
