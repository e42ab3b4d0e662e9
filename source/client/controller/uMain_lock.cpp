// TMain: the application lock on the main window, the tray and the web-view windows.

#include "WebPage.h"
#include "uAppLock.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uTrayPresence.h"

#include <QLabel>
#include <QLineEdit>
#include <QWebEngineView>

namespace {

QString Caption() {
    return GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저"));
}

}  // namespace

// The hands of TAppLock: the lock decides, and this class carries it out on the window, tray,
// settings and main page. It keeps only a reference to TMain and asks for the form, tray and page
// anew at each call, since they can be absent while the lock exists.
class TMainLockPorts : public TAppLockPorts {
public:
    explicit TMainLockPorts(TMain& main) : FMain(main) {}

    void Log(const QString& line) override { LogThread->Log(QStringLiteral("EVENT"), line); }

    void ShowLockPage(const QString& title, bool passwordRow) override {
        TFrmNemrix* form = FMain.Form();
        if (!form) {
            return;
        }
        form->LblLockInfoTitle->setText(title);
        form->LblLockReleaseID->setText(MyInfo.UserID);
        form->LblLockPassword->setVisible(passwordRow);
        form->EditLockRelease->setVisible(passwordRow);
        form->LblLockPasswordCapsLockInfo->hide();
        form->ShowView(TMainView::Lock);
        // This check must follow ShowView: Qt reports a widget as visible only when its parents
        // are shown too, so before the switch of view the field would not get the focus. With
        // passwordRow false it stays hidden and is skipped.
        if (form->EditLockRelease->isVisible() && form->EditLockRelease->isEnabled()) {
            form->EditLockRelease->setFocus();
        }
    }

    void ShowMainPage() override {
        if (TFrmNemrix* form = FMain.Form()) {
            form->ShowView(TMainView::Main);
            // forPage gives the view that currently shows the page, or null when none does; the
            // keyboard focus then stays where it is.
            if (QWebEngineView* view = QWebEngineView::forPage(FMain.MainPage())) {
                view->setFocus();
            }
        }
        FMain.OnFormOpen(true, true);
    }

    // Without a form the text reads as empty, the same as a field the user left blank.
    QString UnlockText() const override {
        return FMain.Form() ? FMain.Form()->EditLockRelease->text() : QString();
    }
    void ClearUnlockText() override {
        if (FMain.Form()) {
            FMain.Form()->EditLockRelease->clear();
        }
    }
    void FocusUnlockEdit() override {
        if (TFrmNemrix* form = FMain.Form(); form && form->EditLockRelease->isVisible()) {
            form->EditLockRelease->setFocus();
        }
    }

    void ChangeTrayIcon(int index, const QString& text) override {
        if (TTrayPresence* tray = FMain.TrayPresence()) {
            tray->ChangeTrayIcon(0, index, false, text);
        }
    }
    void ShowSavedTrayIcon() override {
        if (TTrayPresence* tray = FMain.TrayPresence()) {
            tray->ShowSavedTrayIcon();
        }
    }
    void ShowBalloon(const QString& text) override {
        FMain.ShowBalloonTrayIcon(Caption(), text, 1 /* information */, 5);
    }
    void ShowBox(const QString& text) override { FMain.ThreadMessageBox(Caption(), text); }
    void SaveCommonSettings() override { TRegInfo::SetCommonRegInfo(); }
    void LockWindows() override { TFrmBase::AppLockAll(); }
    QString StoredPin() const override { return TRegInfo::GetLockSimplePwd(); }
    QString FullUserId() const override { return FMain.GetFullUserID(); }
    // The result tells only whether there was a page to hand the script to. True does not mean
    // that the script has run or succeeded.
    bool RunMainFrameScript(const QString& script) override {
        if (!FMain.MainPage()) {
            return false;
        }
        FMain.RunMainFrameScript(script);
        return true;
    }
    // The answer does not come back from this call: it arrives later in EpkiResultAction under the
    // same LOCK kind, and EpkiUnlock then lifts the lock.
    void CertificateUnlock() override { FMain.DoLoginEPKI(QStringLiteral("LOCK"), QString()); }

private:
    TMain& FMain;
};

// The ports come first because TAppLock is built on a reference to them. This has to run before
// the forwarding methods below, which use FAppLock without a null check, and replacing the ports
// alone would leave the lock with a dangling reference.
void TMain::CreateAppLock() {
    FLockPorts = std::make_unique<TMainLockPorts>(*this);
    FAppLock = std::make_unique<TAppLock>(*FLockPorts, MyInfo);
}

void TMain::SetAppLock(bool lock, bool temporary, const QString& password, bool force) {
    FAppLock->SetAppLock(lock, temporary, password, force);
}

void TMain::SetAppLockSimple(bool lock) {
    FAppLock->SetAppLockSimple(lock);
}

void TMain::DoLockRelease() {
    FAppLock->DoLockRelease();
}

void TMain::ResponsePwdConfirm(int result, const QString& fullId, const QString& kind,
                               const QString& password) {
    FAppLock->ResponsePwdConfirm(result, fullId, kind, password);
}
