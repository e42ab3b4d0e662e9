// TMain: support of the main window: bringing it up and flashing it, the zoom, the global hot
// keys, the refresh, and the pages and links its menus open.

#include "GlobalHotkeys.h"
#include "Registry.h"
#include "WebPage.h"
#include "WebView.h"
#include "uCheckUpdateFrm.h"
#include "uCommon_window.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uOpenUrl.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uWindowRules.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <exception>

namespace {

// The same id registers a key, removes it and comes back from pressed(), so OnHotkey can tell the
// two keys apart.
constexpr int HotkeyAppOpen = 7024;
constexpr int HotkeyAppLock = 7025;

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString BoolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString ErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace

// Shows the window with or without taking the keyboard focus. The request is logged before the
// check for the form, so calls that come too early leave a trace too.
void TMain::OnFormOpen(bool activate, bool bringAll) {
    LogEvent(QStringLiteral("OnFormOpen : ") + BoolText(activate) + ", " + BoolText(bringAll) +
             ", " + BoolText(MyInfo.IsAppLocked) + ", " + BoolText(FCheckUpdateForm != nullptr) +
             ", " + BoolText(FShowsMainForm));
    if (!FForm) {
        return;
    }
    FShowsMainForm = true;
    // showNormal would take a maximized window back to its normal size, so it is left out for one.
    if (!FForm->isMaximized()) {
        FForm->showNormal();
    }
    if (activate) {
        TCommonClass::BringFormToFront(FForm);
    } else {
        // The attribute makes show() leave the focus where it is. Its earlier value is put back
        // afterwards, so this one quiet opening does not change how later calls show the window.
        const bool wasSet = FForm->testAttribute(Qt::WA_ShowWithoutActivating);
        FForm->setAttribute(Qt::WA_ShowWithoutActivating, true);
        FForm->show();
        FForm->raise();
        FForm->setAttribute(Qt::WA_ShowWithoutActivating, wasSet);
    }
    if (bringAll) {
        TFrmBase::BringToFrontFormAll(QString(), activate);
    }
}

// Gives "out" only when the value read equals 1; a key that can't be opened, another number or an
// exception gives an empty string.
QString TMain::GetPlaceTypeForZUVB() {
    try {
        namespace reg = platform::registry;
        const std::optional<reg::Key> key =
            reg::Key::open(reg::Root::CurrentUser, "Software\\Citrix", false);
        return key && key->readDword("out") == 1u ? QStringLiteral("out") : QString();
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TMain GetPlaceTypeForZUVB - ") + ErrorText(error));
        return {};
    }
}

void TMain::FlashMainForm(bool on) {
    LogEvent(QStringLiteral("FlashMainForm"));
    if (!FForm) {
        return;
    }
    // A hidden window has no taskbar entry that could flash, so it is first shown minimized,
    // without activation. Switching the flashing off never brings up a hidden window.
    if (on && FForm->isHidden()) {
        FForm->setAttribute(Qt::WA_ShowWithoutActivating, true);
        FForm->showMinimized();
        FForm->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    FForm->FlashAction(on);
}

// Works in a fixed order: the stored percentage is corrected first, then the browser's zoom level
// is derived from it, and only then are the views changed. With browserOnly the program's own
// forms keep their zoom.
void TMain::SetFormZoom(bool browserOnly) {
    try {
        MyInfo.ZoomLevel = ValidZoomPercent(MyInfo.ZoomLevel);
        MyInfo.BrowserZoomLevel = TCommonClass::PercentToZoomLevel(MyInfo.ZoomLevel);
        // Logged before anything is applied: the second and third numbers are the zooms still in
        // effect, the last two are the new settings.
        LogEvent(QStringLiteral("SetFormZoom : %1, %2, %3, %4, %5")
                     .arg(BoolText(browserOnly))
                     .arg(FMainView ? qRound(FMainView->zoomFactor() * 100) : 0)
                     .arg(FForm ? FForm->ZoomPercent() : 0)
                     .arg(MyInfo.ZoomLevel)
                     .arg(MyInfo.BrowserZoomLevel));
        if (FMainView) {
            // The divisor is a floating-point number so that the fraction survives: 125 gives
            // 1.25, where whole-number division would give 1.
            FMainView->setZoomFactor(MyInfo.ZoomLevel / 100.0);
        }
        if (!browserOnly) {
            TFrmBase::SetZoomAll();
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TMain SetFormZoom Error > ") + ErrorText(error));
    }
}

// Nothing is applied to the open windows here. The new percentage is stored only after the user
// agrees, and the program then restarts with it; an unchanged value returns without asking.
void TMain::ChangeFormZoom(int percent) {
    if (percent == MyInfo.ZoomLevel) {
        return;
    }
    // ValidZoomPercent corrects a value, so a result that differs from the input marks the input
    // as not allowed. It is refused rather than silently rounded, unlike in SetFormZoom.
    if (ValidZoomPercent(percent) != percent) {
        LogEvent(QStringLiteral("ChangeFormZoom : %1 is no zoom of the window").arg(percent));
        return;
    }
    const QString text =
        GetPluginLangStr(
            QStringLiteral("5042"),
            QStringLiteral("화면 배율을 적용하기 위해 프로그램을 재실행이 필요합니다.")) +
        QStringLiteral("\r\n") +
        GetPluginLangStr(QStringLiteral("5043"), QStringLiteral("화면 배율을 적용하시겠습니까?"));
    if (!ConfirmBox(GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")),
                    text)) {
        return;
    }
    MyInfo.ZoomLevel = percent;
    // The restart has to be arranged before TerminateApp, which begins the end of this run.
    SetRestartLauncher();
    TerminateApp(QStringLiteral("ChangeFormZoom"));
}

// Brings both grabs in line with the settings and may be called again after each change;
// unregisterOnly releases them whatever the settings say.
void TMain::SetHotkey(bool unregisterOnly) {
    try {
        // The hot key object is made at the first call that wants keys; a call that only releases
        // them does not create it.
        if (!FHotkeys && !unregisterOnly) {
            StartHotkeys();
        }
        if (!FHotkeys) {
            return;
        }
        // Removing first releases a key that was switched off in the settings and keeps a repeated
        // call from registering the same id twice. A failed grab is logged and does not stop the
        // other key.
        const auto apply = [this](int id, bool on, std::uint32_t key) {
            FHotkeys->remove(id);
            std::string error;
            if (on && !FHotkeys->add(id, platform::hotkeys::Alt, key, error)) {
                LogEvent(QStringLiteral("TMain SetHotkey Error: %1 Alt+%2 - ")
                             .arg(id)
                             .arg(QChar(char16_t(key))) +
                         QString::fromStdString(error));
            }
        };
        // The key is passed as its character code, so '1' means Alt+1 and the log line can print
        // it as a character.
        apply(HotkeyAppOpen, !unregisterOnly && MyInfo.HK_AppOpen, '1');
        apply(HotkeyAppLock, !unregisterOnly && MyInfo.HK_AppLock, '2');
        // A key pressed while the grabs were made was read with their answers.
        QTimer::singleShot(0, this, &TMain::DispatchHotkeys);
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TMain SetHotkey Error: ") + ErrorText(error));
    }
}

void TMain::StartHotkeys() {
    if (FHotkeysUnavailable) {
        return;
    }
    std::string error;
    FHotkeys = platform::hotkeys::makeX11GlobalHotkeys(error);
    if (!FHotkeys) {
        // Said once: without an X display (a Wayland session alone) no key can be grabbed.
        FHotkeysUnavailable = true;
        LogEvent(QStringLiteral("TMain SetHotkey : no global hot keys - ") +
                 QString::fromStdString(error));
        return;
    }
    // The notifier watches the descriptor of the hot key connection, so key presses wake the Qt
    // event loop and need no polling.
    FHotkeyNotifier = std::make_unique<QSocketNotifier>(FHotkeys->fd(), QSocketNotifier::Read);
    connect(FHotkeyNotifier.get(), &QSocketNotifier::activated, this, &TMain::DispatchHotkeys);
}

// Reached from the notifier and from the deferred call in SetHotkey. StopHotkeys may have run
// before that deferred call arrives, hence the check.
void TMain::DispatchHotkeys() {
    if (!FHotkeys) {
        return;
    }
    for (const int id : FHotkeys->pressed()) {
        OnHotkey(id);
    }
}

void TMain::StopHotkeys() {
    // The notifier goes first because it watches a descriptor that belongs to FHotkeys.
    FHotkeyNotifier.reset();
    FHotkeys.reset();
}

void TMain::OnHotkey(int id) {
    LogEvent(QStringLiteral("WM_HOTKEY : %1").arg(id));
    if (id == HotkeyAppOpen) {
        OnFormOpen(true, false);
    } else if (id == HotkeyAppLock) {
        SetAppLock(true, false, QString(), false);
    }
}

// The other windows are closed before the main page reloads, and they are closed even when there
// is no main page.
void TMain::RefreshMain() {
    TFrmBase::CloseWindowAll(QString());
    if (FMainPage) {
        FMainPage->triggerAction(QWebEnginePage::Reload);
    }
}

void TMain::ShowMyProfile() {
    RunMainFrameScript(QStringLiteral("window.onShowMyProfile();"));
}

void TMain::GoHelpSite() {
    ThreadOpenURL(DefaultServerPage(QStringLiteral("/resources/static/help_pc.html")));
}

// The web page opens in any login state; the notice page inside the client is asked for only when
// logged on.
void TMain::GoNemrixNoticeSite() {
    ThreadOpenURL(DefaultServerPage(QStringLiteral("/nemrix/nxnotice")));
    if (MyInfo.LoginState == lsLoggedOn) {
        RunMainFrameScript(QStringLiteral("window.onOpenNoticePage();"));
    }
}

void TMain::GoWebSite() {
    ThreadOpenURL(DefaultServerPage(QStringLiteral("/nemrix/")));
}

void TMain::GoFindPasswordSite() {
    ThreadOpenURL(DefaultServerPage(QStringLiteral("/nemrix/")));
}
