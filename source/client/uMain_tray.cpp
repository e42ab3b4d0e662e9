// TMain: the tray icon of the main window and the presence reports behind it.

#include "WebPage.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uTrayIcon.h"
#include "uTrayStatus.h"

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

}  // namespace

void TMain::CreateTrayIcon() {
    // The icon needs the window's popup menu, so without a window nothing is made; a second call
    // keeps the existing icon and presence object.
    if (!FForm || FTrayIcon) {
        return;
    }
    FTrayIcon = std::make_unique<TTrayIcon>(FForm->PopupMenuTrayIcon, LogEvent);
    connect(FTrayIcon.get(), &TTrayIcon::OpenRequested, this, [this] {
        if (FForm) {
            FForm->OnFormOpen();
        }
    });
    // The result tells the presence object whether a page was there to take the script; true does
    // not mean the script has finished.
    const auto runInMainFrame = [this](const QString& script) {
        if (!FMainPage) {
            return false;
        }
        FMainPage->runJavaScript(script);
        return true;
    };
    FTrayPresence = std::make_unique<TTrayPresence>(
        MyInfo, TTrayPresencePorts{FTrayIcon.get(), runInMainFrame, LogEvent});
    FTrayPresence->ChangeTrayIcon(0, tiOffline, false, TrayStatusText(tiOffline));
}

// With no icon object the answer is true; once one exists, IsAvailable decides.
bool TMain::CanHideToTray() const {
    return !FTrayIcon || FTrayIcon->IsAvailable();
}
