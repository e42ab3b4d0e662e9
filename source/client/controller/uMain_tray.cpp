// TMain: the tray icon of the main window and the presence reports behind it.

#include "WebPage.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uTrayIcon.h"
#include "uTrayStatus.h"

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

}  // namespace

// Does nothing without the form, whose popup menu the icon takes, and does nothing on a second
// call, so one icon and one set of connections exist.
void TMain::CreateTrayIcon() {
    if (!FForm || FTrayIcon) {
        return;
    }
    FTrayIcon = std::make_unique<TTrayIcon>(FForm->PopupMenuTrayIcon, LogEvent);
    connect(FTrayIcon.get(), &TTrayIcon::OpenRequested, this, [this] { OnFormOpen(true, false); });
    // Looks FMainPage up at each call, so a page made or replaced later is still reached; false
    // tells the caller that no script was run.
    const auto runInMainFrame = [this](const QString& script) {
        if (!FMainPage) {
            return false;
        }
        RunInApplicationPage(FMainPage.get(), script);
        return true;
    };
    // The presence object gets a bare pointer to the icon, so the icon must be made first and must
    // stay alive as long as the presence may use it.
    FTrayPresence = std::make_unique<TTrayPresence>(
        MyInfo, TTrayPresencePorts{FTrayIcon.get(), runInMainFrame, LogEvent});
    FTrayPresence->ChangeTrayIcon(0, tiOffline, false, TrayStatusText(tiOffline));
}

// Without an icon object the answer is true; once there is one, it depends on whether the icon is
// docked.
bool TMain::CanHideToTray() const {
    return !FTrayIcon || FTrayIcon->IsDocked();
}

void TMain::ShowNewNotice(bool on) {
    if (FForm) {
        FForm->PnlMainInfoNotice->setVisible(on);
    }
    if (on) {
        ShowBalloonTrayIcon(
            GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")),
            GetPluginLangStr(QStringLiteral("5010"),
                             QStringLiteral("새로운 공지사항이 등록되었습니다.")) +
                QStringLiteral("\r\n") +
                GetPluginLangStr(QStringLiteral("5011"),
                                 QStringLiteral("공지사항 게시판을 확인해주세요.")),
            1 /* information */, 5);
    }
}

// Before CreateTrayIcon has run there is no presence object, and the balloon is dropped silently.
void TMain::ShowBalloonTrayIcon(const QString& title, const QString& text, int iconKind,
                                int seconds) {
    if (FTrayPresence) {
        FTrayPresence->ShowBalloonTrayIcon(title, text, iconKind, seconds);
    }
}

void TMain::SetMyStatus(const QString& status, const QString& statusMessage) {
    if (FTrayPresence) {
        FTrayPresence->SetMyStatus(status, statusMessage);
    }
}
