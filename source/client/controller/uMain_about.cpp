// TMain: the about window and the page's shortcut-key window.

#include "uAboutFrm.h"
#include "uCommon_window.h"
#include "uMain.h"
#include "uMainFrm.h"

void TMain::ShowAboutForm() {
    if (!FAboutForm) {
        FAboutForm = new TFrmAbout(FForm);
        FAboutForm->ShowForm();
    }
    TCommonClass::BringFormToFront(FAboutForm);
}

void TMain::ShowShortcutKeyForm() {
    // The page opens the window itself, under the popup name of the shortcut-key kind.
    if (MyInfo.LoginState == lsLoggedOn) {
        RunMainFrameScript(QStringLiteral("window.openShortcutkeyInfo();"));
    }
}
