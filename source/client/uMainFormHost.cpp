/*
 * Answers the main form's requests: some go to Main, some act on FrmNemrix or on the main web
 * page, and the rest only write an EVENT log line. The form reaches these methods through its
 * controller pointer, from buttons, menus and keys. Main, FrmNemrix and the page can each be null,
 * in which case the request is dropped without a log entry.
 */
#include "uMainFormHost.h"

#include "WebPage.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uTrayMenuView.h"

#include <QMenu>

namespace {

void LogNotBuilt(const QString& operation) {
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("FrmNemrix ") + operation +
                                                QStringLiteral(" : not available in this build"));
}

}  // namespace

void TMainFormHost::DoLoginByForm() {
    if (Main) {
        Main->DoLoginByForm();
    }
}

void TMainFormHost::DoLockRelease() {
    LogNotBuilt(QStringLiteral("DoLockRelease"));
}

void TMainFormHost::StopLoginAction(bool keepAutoLogin, bool silent) {
    if (Main) {
        Main->StopLoginAction(keepAutoLogin, silent);
    }
}

void TMainFormHost::AskStartUpdate(bool, bool) {
    LogNotBuilt(QStringLiteral("AskStartUpdate"));
}

// Only the first flag counts: it shows or hides the bar. The form's close button calls this with
// false.
void TMainFormHost::ShowNewUpdate(bool show, bool) {
    if (FrmNemrix) {
        FrmNemrix->PnlMainInfoUpdate->setVisible(show);
    }
}

void TMainFormHost::GoNemrixNoticeSite() {
    LogNotBuilt(QStringLiteral("GoNemrixNoticeSite"));
}

void TMainFormHost::ShowNewNotice(bool show) {
    if (Main) {
        Main->ShowNewNotice(show);
    }
}

void TMainFormHost::GoFindPasswordSite() {
    LogNotBuilt(QStringLiteral("GoFindPasswordSite"));
}

void TMainFormHost::OnFormOpen(bool, bool) {
    if (FrmNemrix) {
        FrmNemrix->OnFormOpen();
    }
}

void TMainFormHost::RefreshMain() {
    LogNotBuilt(QStringLiteral("RefreshMain"));
}

void TMainFormHost::SetAppLock(bool, bool, const QString&, bool) {
    LogNotBuilt(QStringLiteral("SetAppLock"));
}

void TMainFormHost::SetAppLockSimple(bool) {
    LogNotBuilt(QStringLiteral("SetAppLockSimple"));
}

void TMainFormHost::ShowSettingForm() {
    LogNotBuilt(QStringLiteral("ShowSettingForm"));
}

void TMainFormHost::ShowMyProfile() {
    LogNotBuilt(QStringLiteral("ShowMyProfile"));
}

void TMainFormHost::ShowAboutForm() {
    LogNotBuilt(QStringLiteral("ShowAboutForm"));
}

void TMainFormHost::ShowShortcutKeyForm() {
    LogNotBuilt(QStringLiteral("ShowShortcutKeyForm"));
}

void TMainFormHost::GoWebSite() {
    LogNotBuilt(QStringLiteral("GoWebSite"));
}

void TMainFormHost::GoHelpSite() {
    LogNotBuilt(QStringLiteral("GoHelpSite"));
}

void TMainFormHost::TerminateApp(const QString& reason) {
    if (Main) {
        Main->TerminateApp(reason);
    }
}

// Runs each time the tray menu is about to show. A fromSkin property that was never set reads as 0
// and so counts as the tray. The mark is cleared once read, so the menu button has to set it again
// before each popup, or the menu is laid out as if opened from the tray.
void TMainFormHost::TrayMenuPopup(QMenu* menu) {
    // The caption's menu button marks the menu; the tray leaves it unmarked.
    const bool fromTray = menu->property("fromSkin").toInt() == 0;
    menu->setProperty("fromSkin", 0);
    ApplyTrayMenuVisibility(
        menu, TrayMenuVisibility({fromTray, MyInfo.LoginState == lsLoggedOn, MyInfo.IsAppLocked,
                                  MyInfo.ModalLockTag != -1}));
}

// The edit commands act on whatever has the focus or selection inside the page, so they need no
// target of their own.
void TMainFormHost::MenuFrameCommand(TMenuFrameCommand command) {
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
            // Delete is the one command that goes to the page as a script; the others are page
            // actions.
            page->runJavaScript(QStringLiteral("document.execCommand('delete');"));
            break;
        case TMenuFrameCommand::SelectAll:
            page->triggerAction(QWebEnginePage::SelectAll);
            break;
    }
}

// True tells the form's keyPressEvent that the key is used up; false leaves it to the base form.
// The logging and lock pages also count as the log-in side, so Escape acts there too.
bool TMainFormHost::FormKeyDown(int key, Qt::KeyboardModifiers) {
    // Escape on the log-in side acts as the caption's close button.
    if (key == Qt::Key_Escape && FrmNemrix && FrmNemrix->CurrentView() != TMainView::Main) {
        FrmNemrix->CloseButtonClick();
        return true;
    }
    return false;
}

// The height that the form reports after a splitter drag is not used here.
void TMainFormHost::MainContentsBottomResized(int) {}
