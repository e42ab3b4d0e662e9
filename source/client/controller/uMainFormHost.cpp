/*
 * Carries out what the main window asks for, mostly by passing the call to the global controller
 * Main, and does nothing when Main is null. Update requests go one step further, to the
 * controller's update object. The work done here itself is choosing which tray menu entries show,
 * turning edit commands into actions of the main browser's page, and treating Escape on the log-in
 * side as a close.
 */
#include "uMainFormHost.h"

#include "WebPage.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uMainUpdate.h"
#include "uProductInfo.h"
#include "uSettingFrm.h"
#include "uTrayMenuView.h"

#include <QMenu>

void TMainFormHost::DoLoginByForm() {
    if (Main) {
        Main->DoLoginByForm();
    }
}

void TMainFormHost::DoLockRelease() {
    if (Main) {
        Main->DoLockRelease();
    }
}

void TMainFormHost::StopLoginAction(bool keepAutoLogin, bool silent) {
    if (Main) {
        Main->StopLoginAction(keepAutoLogin, silent);
    }
}

void TMainFormHost::AskStartUpdate(bool full, bool webChanged) {
    // Update() may hand back null even when Main is there, so both are tested before the call.
    if (Main && Main->Update()) {
        Main->Update()->AskStartUpdate(full, webChanged);
    }
}

void TMainFormHost::ShowNewUpdate(bool show, bool webChanged) {
    if (Main && Main->Update()) {
        Main->Update()->ShowNewUpdate(show, webChanged);
    }
}

void TMainFormHost::GoNemrixNoticeSite() {
    if (Main) {
        Main->GoNemrixNoticeSite();
    }
}

void TMainFormHost::ShowNewNotice(bool show) {
    if (Main) {
        Main->ShowNewNotice(show);
    }
}

void TMainFormHost::GoFindPasswordSite() {
    if (Main) {
        Main->GoFindPasswordSite();
    }
}

void TMainFormHost::OnFormOpen(bool activate, bool bringAll) {
    if (Main) {
        Main->OnFormOpen(activate, bringAll);
    }
}

void TMainFormHost::RefreshMain() {
    if (Main) {
        Main->RefreshMain();
    }
}

void TMainFormHost::SetAppLock(bool lock, bool temporary, const QString& password, bool forced) {
    if (Main) {
        Main->SetAppLock(lock, temporary, password, forced);
    }
}

void TMainFormHost::SetAppLockSimple(bool lock) {
    if (Main) {
        Main->SetAppLockSimple(lock);
    }
}

// The leading :: in the body selects the free function of the same name; without it the method
// would call itself without end.
void TMainFormHost::ShowSettingForm() {
    ::ShowSettingForm();
}

void TMainFormHost::ShowMyProfile() {
    if (Main) {
        Main->ShowMyProfile();
    }
}

void TMainFormHost::ShowAboutForm() {
    if (Main) {
        Main->ShowAboutForm();
    }
}

void TMainFormHost::ShowShortcutKeyForm() {
    if (Main) {
        Main->ShowShortcutKeyForm();
    }
}

void TMainFormHost::GoWebSite() {
    if (Main) {
        Main->GoWebSite();
    }
}

void TMainFormHost::GoHelpSite() {
    if (Main) {
        Main->GoHelpSite();
    }
}

void TMainFormHost::TerminateApp(const QString& reason) {
    if (Main) {
        Main->TerminateApp(reason);
    }
}

void TMainFormHost::TrayMenuPopup(QMenu* menu) {
    // The caption's menu button marks the menu; the tray leaves it unmarked.
    const bool fromTray = menu->property("fromSkin").toInt() == 0;
    // The mark counts for one popup only. It is reset once read, so a later opening from the tray
    // is not taken for the caption button's; a menu that never had the property also reads as 0,
    // which means the tray.
    menu->setProperty("fromSkin", 0);
    // A ModalLockTag of -1 means no modal lock. Tag 0 is a real lock, so the test is against -1
    // and not against zero. The caption button, logged on and with neither lock, gives false,
    // true, false, false.
    ApplyTrayMenuVisibility(
        menu, TrayMenuVisibility({fromTray, MyInfo.LoginState == lsLoggedOn, MyInfo.IsAppLocked,
                                  MyInfo.ModalLockTag != -1}));
}

void TMainFormHost::MenuFrameCommand(TMenuFrameCommand command) {
    // Commands go to the main browser's page whichever widget has the focus, and are dropped while
    // there is no page.
    WebPage* page = Main ? Main->MainPage() : nullptr;
    if (page == nullptr) {
        return;
    }
    switch (command) {
        case TMenuFrameCommand::Undo:
            page->triggerAction(QWebEnginePage::Undo);
            break;
        case TMenuFrameCommand::Redo:
            page->triggerAction(QWebEnginePage::Redo);
            break;
        case TMenuFrameCommand::Cut:
            page->triggerAction(QWebEnginePage::Cut);
            break;
        case TMenuFrameCommand::Copy:
            page->triggerAction(QWebEnginePage::Copy);
            break;
        case TMenuFrameCommand::Paste:
            page->triggerAction(QWebEnginePage::Paste);
            break;
        case TMenuFrameCommand::Delete:
            // QWebEnginePage offers no delete among its web actions, so the page's own editing
            // command removes the selection. The script runs asynchronously and its result is not
            // awaited.
            page->runJavaScript(QStringLiteral("document.execCommand('delete');"));
            break;
        case TMenuFrameCommand::SelectAll:
            page->triggerAction(QWebEnginePage::SelectAll);
            break;
    }
}

// Returns true only when the key was used here. In the Main view Escape is left alone and gives
// false, as other keys do, and the window pointer is tested before its view is asked for.
bool TMainFormHost::FormKeyDown(int key, Qt::KeyboardModifiers) {
    // Escape on the log-in side acts as the caption's close button.
    if (key == Qt::Key_Escape && FrmNemrix && FrmNemrix->CurrentView() != TMainView::Main) {
        FrmNemrix->CloseButtonClick();
        return true;
    }
    return false;
}

// Nothing in this host depends on the value passed, so the call has no effect.
void TMainFormHost::MainContentsBottomResized(int) {}
