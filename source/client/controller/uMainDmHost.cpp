/*
 * Passes the data module's requests on to the global controller Main, the downloads and the file
 * client. Pointers are tested on the way, so a request that needs Main does nothing while Main is
 * null. Timed steps enter through RunStep, which deals with three of them itself and turns the
 * others into log-in timers for Main. The run state and the service-information reader are members
 * handed out by reference, so callers share one copy of each.
 */
#include "uMainDmHost.h"

#include "DownloadHost.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uGlobal.h"
#include "uLoginFlow.h"
#include "uMain.h"
#include "uMainUpdate.h"
#include "uP2PFileClient.h"
#include "uPageCallbacks.h"
#include "uPlugin_Rovinta.h"
#include "uProductInfo.h"
#include "uServiceInfoAddress.h"
#include "uTrayPresence.h"

#include <optional>

namespace {

// The three steps that RunStep deals with itself give no timer. They are listed by name instead of
// under a default label, which lets a compiler warn when a new step is missing here; the last
// return covers a value outside the enumerators.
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
        case TDmMainStep::Terminate:
        case TDmMainStep::RovintaCheck:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

TMainDataModuleHost::TMainDataModuleHost()
    : FServiceJsonInfo(GetServiceInfoUrl(), [this](const QString& caption, const QString& text) {
          // The callback holds this, so the host must stay at its address as long as the reader
          // can report. FRunState is declared before the reader and is therefore ready when a
          // report sets its flag.
          ThreadMessageBoxTerminate(caption, text);
      }) {}

void TMainDataModuleHost::ThreadMessageBoxTerminate(const QString& caption, const QString& text) {
    // Set before the request is passed on and even when Main is null, so the run state records it
    // whether or not a box appears.
    FRunState.FTerminateBoxShown = true;
    if (Main) {
        Main->ThreadMessageBoxTerminate(caption, text);
    }
}

void TMainDataModuleHost::StopLoginAction(bool keepAutoLogin, bool silent) {
    if (Main) {
        // The flags go on by position; TMain declares them as keepView and saveOnly, so a change
        // to their meaning concerns both sides.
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
    if (Main && Main->Update()) {
        Main->Update()->DoUpdate(FServiceJsonInfo);
    }
}

void TMainDataModuleHost::SetSubStatusAutoAway(bool away) {
    if (Main && Main->TrayPresence()) {
        int idleTimerTag = 0;  // the idle timer keeps no tag here
        Main->TrayPresence()->SetSubStatusAutoAway(away, idleTimerTag);
    }
}

void TMainDataModuleHost::SetAppLock(bool lock, bool temporary, const QString& password,
                                     bool force) {
    if (Main) {
        Main->SetAppLock(lock, temporary, password, force);
    }
}

bool TMainDataModuleHost::RunMainFrameScript(const QString& script) {
    WebPage* page = Main ? Main->MainPage() : nullptr;
    if (page == nullptr) {
        return false;
    }
    RunInApplicationPage(page, script);
    // True says only that the script was handed to the page; its outcome is not reported. False
    // means there was no page to take it.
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

void TMainDataModuleHost::StopP2PListener() {
    TP2PFileClient::Instance().StopListener();
}

void TMainDataModuleHost::RunStep(TDmMainStep step) {
    if (step == TDmMainStep::Terminate) {
        if (Main) {
            Main->TerminateApp(QStringLiteral("TerminateTimer"));
        }
        return;
    }
    if (step == TDmMainStep::RovintaCheck) {
        RovintaCheck();
        return;
    }
    if (step == TDmMainStep::CheckUpdateInLogon) {
        if (Main && Main->Update()) {
            Main->Update()->CheckUpdateInLogon();
        }
        return;
    }
    // The steps dealt with above have returned by now. DoLogin, for example, becomes
    // TLoginTimer::DoLogin and goes to Main's OnLoginTimer, while an empty result is dropped.
    const std::optional<TLoginTimer> timer = LoginTimerOf(step);
    if (timer && Main) {
        Main->OnLoginTimer(*timer);
    }
}
