/*
 * Carries out what the data module asks of the rest of the client by passing requests on to Main,
 * its tray presence, its page or the download list. Main and ChromiumInfo may be null, so they are
 * tested at each use and the request is dropped when its target is absent. RunStep turns a step
 * into one of Main's log-in timers, apart from the steps that have none.
 */
#include "uMainDmHost.h"

#include "DownloadHost.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uGlobal.h"
#include "uLoginFlow.h"
#include "uMain.h"
#include "uPageCallbacks.h"
#include "uProductInfo.h"
#include "uTrayPresence.h"

#include <optional>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void LogNotBuilt(const QString& step) {
    LogEvent(QStringLiteral("DmMain ") + step + QStringLiteral(" : not available in this build"));
}

// Nullopt marks a step that has no log-in timer. The switch has no default label, so a compiler
// can warn when a new step is not listed.
std::optional<TLoginTimer> LoginTimerOf(TDmMainStep step) {
    switch (step) {
        case TDmMainStep::LoginAttempt:
            return TLoginTimer::LoginAttempt;
        case TDmMainStep::DoLogin:
            return TLoginTimer::DoLogin;
        case TDmMainStep::SuccessLoginAuth:
            return TLoginTimer::SuccessLoginAuth;
        case TDmMainStep::SuccessLogin:
            return TLoginTimer::SuccessLogin;
        case TDmMainStep::WorkAfterLoadedMain:
            return TLoginTimer::WorkAfterLoadedMain;
        case TDmMainStep::CheckUpdateInLogon:
            return TLoginTimer::CheckUpdateInLogon;
        case TDmMainStep::Terminate:
        case TDmMainStep::RovintaCheck:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

TMainDataModuleHost::TMainDataModuleHost()
    : FServiceJsonInfo(GetServiceInfoUrl(), [this](const QString& caption, const QString& text) {
          ThreadMessageBoxTerminate(caption, text);
      }) {}

void TMainDataModuleHost::ThreadMessageBoxTerminate(const QString& caption, const QString& text) {
    // Set before the test of Main, so the run state records the box even when there is no
    // controller to show it.
    FRunState.FTerminateBoxShown = true;
    if (Main) {
        Main->ThreadMessageBoxTerminate(caption, text);
    }
}

void TMainDataModuleHost::StopLoginAction(bool keepAutoLogin, bool silent) {
    if (Main) {
        Main->StopLoginAction(keepAutoLogin, silent);
    }
}

void TMainDataModuleHost::ShowCheckUpdateForm() {
    if (Main)
        Main->ShowCheckUpdateForm();
}

void TMainDataModuleHost::CloseCheckUpdateForm() {
    if (Main)
        Main->CloseCheckUpdateForm();
}

void TMainDataModuleHost::DoUpdate() {
    // The update chain is the launcher's: the opening goes straight on to the log-in page.
    LogEvent(QStringLiteral("DmMain DoUpdate : no update decision in this build"));
    if (Main) {
        Main->DoUpdateCheckAfter(true);
    }
}

void TMainDataModuleHost::SetSubStatusAutoAway(bool away) {
    if (Main && Main->TrayPresence()) {
        int idleTimerTag = 0;  // the idle timer keeps no tag here
        Main->TrayPresence()->SetSubStatusAutoAway(away, idleTimerTag);
    }
}

void TMainDataModuleHost::SetAppLock(bool, bool, const QString&, bool) {
    LogNotBuilt(QStringLiteral("SetAppLock"));
}

bool TMainDataModuleHost::RunMainFrameScript(const QString& script) {
    WebPage* page = Main ? Main->MainPage() : nullptr;
    if (page == nullptr) {
        return false;
    }
    // The true returned after this means that the script was handed to the page, not that it
    // succeeded; false means that there was no page.
    RunInApplicationPage(page, script);
    return true;
}

QWidget* TMainDataModuleHost::MainBottomView() {
    return Main ? Main->MainBottomView() : nullptr;
}

void TMainDataModuleHost::CancelPendingDownloads() {
    if (ChromiumInfo && ChromiumInfo->Downloads()) {
        ChromiumInfo->Downloads()->CancelPendingDownloads();
    }
}

void TMainDataModuleHost::RunStep(TDmMainStep step) {
    // Terminate leaves before the timer lookup, which would give nullopt and log it as not
    // available.
    if (step == TDmMainStep::Terminate) {
        if (Main) {
            Main->TerminateApp(QStringLiteral("TerminateTimer"));
        }
        return;
    }
    const std::optional<TLoginTimer> timer = LoginTimerOf(step);
    // Of the steps that LoginTimerOf lists, only RovintaCheck gets here; the log shows it by its
    // number.
    if (!timer) {
        LogNotBuilt(QStringLiteral("step %1").arg(static_cast<int>(step)));
        return;
    }
    if (Main) {
        Main->OnLoginTimer(*timer);
    }
}
