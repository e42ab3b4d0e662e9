#pragma once
// TMain: the client controller, one object for the whole run. It follows the main window's life
// (creation, close, destruction), reads the command line, answers the browser event host, shows
// the boxes any thread asks for and, when the program ends through its own exit path, starts the
// launcher to stop or restart the client.

#include "BrowserHostCalls.h"
#include "LockWatch.h"
#include "uProductInfo.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace platform::hotkeys {
class GlobalHotkeys;
}

#include <deque>
#include <future>
#include <memory>
#include <optional>

class QSocketNotifier;
class QWidget;
class QWebEngineProfile;
class QWebEnginePage;
class TAppLock;
class TAppLockPorts;
class TClientBridge;
class TFrmNemrix;
class TLocalKeyboardHook;
class TLoginFlow;
class TMainLoginPorts;
class TFrmCheckUpdate;
class TFrmAbout;
class TMainUpdate;
enum class TLoginTimer;
class TTrayIcon;
class TTrayPresence;
class TWindowCommandFilter;
class TEpkiLogin;
class WebPage;
class TLoginNoticeBrowser;
class TWebViewBrowser;
class WebView;

class TMain : public QObject, public TBrowserHostCalls {
    Q_OBJECT
public:
    // Logs the program start with the system information, makes the data folders, removes old
    // update folders and local resources, deletes expired logs and loads the settings.
    TMain();
    // The same with the system information and the machine's identity read beforehand
    // (GetSystemInfoToString, ReadDeviceIdentity).
    TMain(const QString& systemInfo, const TDeviceIdentity& identity);
    // Removes the temporary folders and, after the program's own exit path, starts the launcher.
    ~TMain() override;

    // Deletes the expired logs on a worker thread; nothing at the start needs them gone.
    void DeleteUserLog();
    void ClearLocalResource();
    // Safe on a worker thread.
    static QString GetSystemInfoToString();

    // The main window's life. OnFormCreate reads the command line and may end the program.
    void OnFormCreate(TFrmNemrix* form);
    void OnFormDestroy();
    // Shut-down of what the main window set up; safe to run twice.
    void ForceDestroy();
    // The main window asks to close: true when it really closes (the program ends), false when
    // it only hides to the tray.
    bool OnFormClose();
    // The desktop session ends (a stop request): no launcher is started.
    void WMQueryEndSession();

    void TerminateApp(const QString& reason);
    bool IsTerminateByParamWork() const;
    // A zoom change that needs a restart ends the program and has the launcher start it again.
    void SetRestartLauncher() { FRestartLauncher = true; }

    // lines: the command line (line 0 the program). False when the program is to end.
    bool ParamWork(const QStringList& lines);
    QString GetFullUserID() const;
    void SetFullUserID(const QString& fullId);
    // A second start's command line, handed over to this running client.
    void OnCopyDataCmdLine(const QStringList& lines);

    // The session was locked or unlocked.
    void OnSessionLock();
    void OnSessionUnlock();

    // The modal lock of code running in this process: every window disabled, the tag text's
    // number (low 8 bits) kept; the unlock enables them again and, for tags 0 and 1, takes the
    // chosen files.
    void ModalLock(const std::optional<QString>& tagText);
    void ModalUnlock(const std::optional<QString>& fileNames);

    // Callable from any thread: the box is queued to the main thread; boxes show one at a time.
    void ThreadMessageBox(const QString& caption, const QString& text) override;
    void ThreadMessageBoxTerminate(const QString& caption, const QString& text) override;
    void ThreadMessageBoxLogout(const QString& caption, const QString& text) override;

    // The browser profile the main browser is made in; none when the runtime did not start.
    void SetBrowserProfile(QWebEngineProfile* profile) { FProfile = profile; }
    QWebEngineProfile* BrowserProfile() const { return FProfile; }
    // The main browser (created with the main window, hosted by it); none without a runtime.
    WebPage* MainPage() const { return FMainPage.get(); }

    // The main window, once its creation began.
    TFrmNemrix* Form() const;
    // The log-in view's button or Enter.
    void DoLoginByForm();
    // A certificate request of kind "LOGIN", "LOCK" or "WEB" (data: the page's text).
    void DoLoginEPKI(const QString& kind, const QString& data);
    // After the update decision: the log-in page in the main browser, unless goOn is false.
    void DoUpdateCheckAfter(bool goOn);
    // The log-in page is there: the main window shows, unless the user keeps it hidden at start
    // (HideForm), when it stays hidden until a tray click or a second start opens it.
    void DoInitLogin();
    // A log-in timer of the data module went off.
    void OnLoginTimer(TLoginTimer timer);

    // The log-in entry points the browser event host calls.
    void DoBeforeLogin() override;
    void StopLoginAction(bool keepView, bool saveOnly) override;
    void CallbackGetText_UserLogonCheck(const QString& text) override;
    void CallbackGetText_UserLogon(const QString& text) override;
    void StartSuccessLoginTimer() override;
    void StartLoginAttemptTimer() override;
    void ReloadUserRegInfo() override;
    bool ConfirmBox(const QString& caption, const QString& text) override;
    void CloseMainWindow() override;
    bool IsReactivationPending() const override;
    void RefreshZOrder() override;
    void RunMainFrameScript(const QString& script) override;
    void ShowMainBottom(QWidget* view) override;
    // The browser of the "mainbottom" page, once it has loaded; none before.
    QWidget* MainBottomView() const;

    bool IsTerminating() const { return FTerminating; }
    // Whether the logging-in view shows its optimizing note in state: on the first log-in
    // with an empty browser cache or after an update; a log-on ends both.
    bool TakeOptimizingNote(TLoginState state);
    // The small window of the opening's update check: made on first use and brought to the
    // front; the log-in steps close it unless it shows a found update.
    void ShowCheckUpdateForm();
    void CloseCheckUpdateForm();
    TFrmCheckUpdate* CheckUpdateForm() const;
    // The update decision, the launcher's start and the update offer.
    TMainUpdate* Update() const { return FUpdate.get(); }
    // The about window: made when none is open, then brought to the front.
    void ShowAboutForm();
    // Logged on: the page opens its shortcut-key window.
    void ShowShortcutKeyForm();
    // The tray icon and the presence reports; none before the main window was created.
    TTrayPresence* TrayPresence() const { return FTrayPresence.get(); }
    // The main window's notice bar; showing it also shows the new-notice balloon.
    void ShowNewNotice(bool on);
    void ShowBalloonTrayIcon(const QString& title, const QString& text, int iconKind, int seconds);
    void SetMyStatus(const QString& status, const QString& statusMessage);
    void SendToServerForNotifyMobile(bool away);

    // The application lock (tray, hot key, page, idle time, the log-on's re-lock).
    void SetAppLock(bool lock, bool temporary, const QString& password, bool force);
    void SetAppLockSimple(bool lock);
    void DoLockRelease();
    void ResponsePwdConfirm(int result, const QString& fullId, const QString& kind,
                            const QString& password);

    // The main window brought up (and activated), with every open window when bringAll.
    void OnFormOpen(bool activate, bool bringAll);
    void FlashMainForm(bool on);
    // "out" when the user's "Software\Citrix" key holds the number 1 as "out", else empty.
    static QString GetPlaceTypeForZUVB();
    // The stored zoom on the main browser (and every open window unless browserOnly).
    void SetFormZoom(bool browserOnly);
    // A new zoom asks the user, then restarts the client through the launcher.
    void ChangeFormZoom(int percent);
    // The global hot keys Alt+1 (open) and Alt+2 (lock) as the settings say.
    void SetHotkey(bool unregisterOnly);
    void RefreshMain();
    void ShowMyProfile();
    void GoHelpSite();
    void GoNemrixNoticeSite();
    void GoWebSite();
    void GoFindPasswordSite();

private:
    // What a certificate request's result does, by its kind.
    void EpkiResultAction(const QString& kind, const QString& data, bool ok);
    void EpkiUnlock(bool ok);
    void OnEPKIAuthResult(const QString& data, bool ok);

    enum class TBoxKind { Plain, Terminate, Logout };
    struct TQueuedBox {
        TBoxKind Kind;
        QString Caption;
        QString Text;
    };
    void QueueBox(TBoxKind kind, const QString& caption, const QString& text);
    void ShowNextBox();
    void WriteInfoDat();
    void DeleteInfoDat();
    void StartLauncher();
    void WatchSessionLock();
    void CreateMainBrowser();
    void CreateTrayIcon();
    void CreateNoticeBrowser();
    // The main browser's settings, before it loads anything.
    void SetViewMain();
    void InstallLocalKeyboardHook();
    // Both closes, to the tray and to the end, keep where the user left the main window.
    void SaveMainFormPosition();
    // Without a notification area the close button only minimises, so the window stays reachable.
    bool CanHideToTray() const;
    void ChangeEnabledAll(bool enabled);
    // The company code and id of MyInfo into the log-in view's edits.
    void ShowLoginIds();
    void CreateAppLock();
    void StartHotkeys();
    void StopHotkeys();
    void DispatchHotkeys();
    void OnHotkey(int id);

    bool FTerminating = false;
    bool FSessionEnding = false;  // the desktop session ends the program
    bool FRestartLauncher = false;
    bool FTerminateBoxShown = false;
    bool FIsInstall = false, FIsUninstall = false, FIsStopApp = false, FIsUpdate = false;
    bool FHasLocalStorage = false;
    bool FFormDestroyed = false;
    // The main window was opened once, or kept hidden at the log-in page: from then on the
    // application counts as showing it.
    bool FShowsMainForm = false;
    QString FSystemInfo;
    std::future<void> FUserLogCleanup;
    QPointer<TFrmNemrix> FForm;
    QWebEngineProfile* FProfile = nullptr;
    std::unique_ptr<TClientBridge> FBridge;  // outlives the pages it serves
    std::unique_ptr<WebPage> FMainPage;
    std::unique_ptr<TLoginNoticeBrowser> FNoticeBrowser;
    QPointer<WebView> FMainView;
    // The main browser as the web-view windows reach it for their page calls.
    std::unique_ptr<TWebViewBrowser> FChromiumMain;
    QPointer<QWidget> FMainBottomWnd;
    std::deque<TQueuedBox> FBoxes;
    bool FBoxShowing = false;
    std::unique_ptr<platform::session::LockWatch> FLockWatch;
    std::unique_ptr<TLocalKeyboardHook> FKeyboardHook;
    std::unique_ptr<TWindowCommandFilter> FWindowCommands;
    std::unique_ptr<QWebEnginePage> FPkiAuthPage;  // the hidden authentication browser
    std::unique_ptr<TEpkiLogin> FEpkiLogin;        // uses FPkiAuthPage
    std::unique_ptr<TTrayIcon> FTrayIcon;
    std::unique_ptr<TTrayPresence> FTrayPresence;  // uses FTrayIcon
    QPointer<TFrmCheckUpdate> FCheckUpdateForm;
    QPointer<TFrmAbout> FAboutForm;
    std::unique_ptr<TMainUpdate> FUpdate;
    std::unique_ptr<TMainLoginPorts> FLoginPorts;
    std::unique_ptr<TLoginFlow> FLogin;  // uses FLoginPorts
    std::unique_ptr<TAppLockPorts> FLockPorts;
    std::unique_ptr<TAppLock> FAppLock;  // uses FLockPorts
    std::unique_ptr<platform::hotkeys::GlobalHotkeys> FHotkeys;
    std::unique_ptr<QSocketNotifier> FHotkeyNotifier;  // watches FHotkeys
    bool FHotkeysUnavailable = false;
};

extern TMain* Main;

// The controller module's start and end: they bracket the client's whole run.
void InitializeMainModule();
// Frees ChromiumInfo, then Main; a failure in one does not stop the next.
void FinalizeMainModule();
