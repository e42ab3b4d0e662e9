// TMain: the main window's creation, closing and destruction, and the program's exit path.

#include "WebPage.h"
#include "WebView.h"
#include "uChromiumInfo.h"
#include "uClientBridge.h"
#include "uCommon_network.h"
#include "uCommon_window.h"
#include "uForwardedCalls.h"
#include "uFrmBase.h"
#include "uFrmFoo.h"
#include "uGlobal.h"
#include "uLocalKeyboardHook.h"
#include "uLoginNoticeBrowser.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainFrm.h"
#include "uOpenUrl.h"
#include "uPageCallbacks.h"
#include "uPlugin_Rovinta.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uTrayIcon.h"
#include "uWebViewBrowser.h"
#include "uWindowCommandFilter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <exception>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString InfoDatPath() {
    return AppInfo.UserDataPath + QStringLiteral("info.dat");
}

}  // namespace

void TMain::OnFormCreate(TFrmNemrix* form) {
    LogEvent(QStringLiteral("OnFormCreate Start"));
    FForm = form;
    const QString caption =
        GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저"));
    form->setWindowTitle(caption);
    QApplication::setApplicationDisplayName(caption);
    // Neither has a use in this client, and nothing shows them again.
    form->LblFindPw->hide();
    if (auto* refresh = form->findChild<QAction*>(QStringLiteral("MuiRefresh"))) {
        refresh->setVisible(false);
    }
    WatchSessionLock();
    if (!ParamWork(QCoreApplication::arguments())) {
        TerminateApp(QStringLiteral("OnFormCreate ParamWork"));
        return;
    }
    CreateTrayIcon();
    // The reset below reads the ids back from the view: it must hold the stored ones.
    ShowLoginIds();
    StopLoginAction(true, false);
    TCommonClass::AddFirewallException(caption, QCoreApplication::applicationFilePath());
    if (FIsUpdate) {
        TRegInfo::AfterUpdate();
    }
    CreateMainBrowser();
    // The remote-support plug-in finds the main window by its class and posts its events to it.
    FWindowCommands = std::make_unique<TWindowCommandFilter>(
        form, TFrmNemrix::GetUnicodeClassName(), &RovintaOnCommand);
    SetFormZoom(false);
    SetHotkey(false);
    form->ShowLoginKind(MyInfo.LoginType == 1);
    InstallLocalKeyboardHook();
    WriteInfoDat();
    LogEvent(QStringLiteral("OnFormCreate End"));
}

void TMain::CreateMainBrowser() {
    if (!FProfile || !ChromiumInfo || !FForm) {
        return;
    }
    ChromiumInfo->SetHostCalls(this);
    FMainPage = std::make_unique<WebPage>(FProfile);
    FMainPage->setRole(TBrowserRole::Main);
    SetViewMain();
    FBridge = std::make_unique<TClientBridge>(FProfile, ChromiumInfo);
    FBridge->Bridge().SetForwardedExecutor(ExecuteForwardedCall);
    FBridge->Bridge().SetIdleSeconds([] { return DmMain ? DmMain->RunState().FIdleSeconds : 0; });
    FBridge->AttachMain(FMainPage.get(), FForm);
    TBridgeHost& host = FBridge->Bridge().Host();
    host.RovintaServerInUse = [] { return RovintaServerInUse(RovintaServerFolder()); };
    host.RovintaViewerInUse = &RovintaViewerInUse;
    host.PlaceTypeForZUVB = &TMain::GetPlaceTypeForZUVB;
    FMainView = new WebView(FMainPage.get(), ChromiumInfo);
    FForm->SetMainBrowserView(FMainView);
    FChromiumMain = std::make_unique<TWebViewBrowser>(FMainView);
    TFrmBase::SetChromiumMain(FChromiumMain.get());
    // Its panel stays out of sight until a page of its own asks for it: it is made as the
    // window first shows rather than before the message loop runs.
    FForm->WhenFirstShown([main = QPointer(this)] {
        if (main) {
            main->CreateNoticeBrowser();
        }
    });
}

// Web security stays on and pages reached through file addresses get no wider access: the
// main browser runs a remote application beside the bridge.
void TMain::SetViewMain() {
    LogEvent(QStringLiteral("SetViewMain"));
    QWebEngineSettings* settings = FMainPage->settings();
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    for (const auto attribute :
         {QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::PluginsEnabled,
          QWebEngineSettings::PdfViewerEnabled, QWebEngineSettings::WebGLEnabled}) {
        settings->setAttribute(attribute, true);
    }
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
}

void TMain::CreateNoticeBrowser() {
    TLoginNoticeBrowser::Ports ports;
    ports.Log = LogEvent;
    ports.ShowPanel = [form = QPointer(FForm)](bool shown) {
        if (form) {
            form->ShowLoginNotice(shown);
        }
    };
    ports.OpenOutside = [](const QUrl& url) { ThreadOpenURL(url.toString(QUrl::FullyEncoded)); };
    FNoticeBrowser = std::make_unique<TLoginNoticeBrowser>(FProfile, std::move(ports));
    FForm->SetNoticeBrowserView(FNoticeBrowser->View());
}

void TMain::InstallLocalKeyboardHook() {
    FKeyboardHook = std::make_unique<TLocalKeyboardHook>();
    LogEvent(QStringLiteral("InstallLocalKeyboardHook : %1")
                 .arg(reinterpret_cast<quintptr>(FKeyboardHook.get())));
}

void TMain::WriteInfoDat() {
    if (AppInfo.UserDataPath.isEmpty()) {
        return;
    }
    // Other programs of the desktop find the running client's window through this file.
    QDir().mkpath(AppInfo.UserDataPath);
    QFile file(InfoDatPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QByteArray::number(static_cast<qulonglong>(FForm->winId())) + "\r\n") < 0) {
        LogEvent(QStringLiteral("TMain info.dat Error > ") + file.errorString());
    }
}

void TMain::DeleteInfoDat() {
    if (!AppInfo.UserDataPath.isEmpty() && QFile::exists(InfoDatPath()) &&
        !QFile::remove(InfoDatPath())) {
        LogEvent(QStringLiteral("TMain info.dat Error: ") + InfoDatPath());
    }
}

void TMain::OnFormDestroy() {
    LogEvent(QStringLiteral("OnFormDestroy"));
    ForceDestroy();
}

void TMain::ForceDestroy() {
    LogEvent(QStringLiteral("ForceDestroy"));
    if (FFormDestroyed) {
        LogEvent(QStringLiteral("TMain ForceDestroy End"));
        return;
    }
    FFormDestroyed = true;
    try {
        StopLoginAction(true, true);
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("TMain StopLoginAction Error: ") +
                 QString::fromStdString(error.what()));
    }
    FLockWatch.reset();
    SetHotkey(true);
    StopHotkeys();
    FKeyboardHook.reset();
    // The icon goes with the window, while the application still exists.
    FTrayPresence.reset();
    FTrayIcon.reset();
    DeleteInfoDat();
    LogEvent(QStringLiteral("TMain ForceDestroy End"));
}

bool TMain::OnFormClose() {
    SaveMainFormPosition();
    if (FSessionEnding) {
        return true;  // the quit of the session's end is under way
    }
    const bool ending = FTerminating || MyInfo.TerminateOnCloseButton;
    if (ending && FMainPage) {
        FMainPage->load(QUrl(QStringLiteral("about:blank")));
    }
    if (!ending) {
        // The close button only hides the window: the client goes on in the tray.
        if (FForm && FForm->isVisible() && !FForm->isMinimized()) {
            FForm->showMinimized();
        }
        if (FForm && CanHideToTray()) {
            FForm->hide();
        }
        return false;
    }
    FTerminating = true;
    // The loop may not run yet when the command line ends the program during the window's
    // creation: the quit waits for it.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

void TMain::SaveMainFormPosition() {
    if (!FForm) {
        return;
    }
    const WindowOptions& options = FForm->Options();
    if (options.KeepPosition && FForm->isVisible() && !FForm->isMinimized()) {
        TRegInfo::SetFormPosition(FForm, options.FormKeyName, options.DirectName);
    }
}

void TMain::TerminateApp(const QString& reason) {
    LogEvent(QStringLiteral("TerminateApp : ") + reason);
    FTerminating = true;
    if (FForm) {
        FForm->close();
    } else {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

void TMain::WMQueryEndSession() {
    LogEvent(QStringLiteral("WMQueryEndSession"));
    // The session ends the program: the main window must not stay in the tray and so keep the
    // other windows (and the application) open.
    FSessionEnding = true;
    ForceDestroy();
}

void TMain::CloseMainWindow() {
    if (FForm) {
        FForm->close();
    }
}

bool TMain::IsReactivationPending() const {
    return TFrmFoo::Instance().Pending();
}

void TMain::RunMainFrameScript(const QString& script) {
    RunInApplicationPage(FMainPage.get(), script);
}

void TMain::ShowMainBottom(QWidget* view) {
    if (FMainBottomWnd && FMainBottomWnd != view) {
        FMainBottomWnd->hide();
    }
    FMainBottomWnd = view;
    if (DmMain) {
        DmMain->TimerShowMainBottom.start();
    }
}

QWidget* TMain::MainBottomView() const {
    return FMainBottomWnd;
}

void TMain::RefreshZOrder() {
    TCommonClass::RefreshZOrder(FForm);
}
