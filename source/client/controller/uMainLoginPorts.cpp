/*
 * Turns the requests of the log-in flow into calls on objects owned elsewhere: the main page, the
 * data module, the window and the stored settings. These may not exist yet, so the pointers are
 * fetched at each call and a null one makes the step do nothing or answer from MyInfo. Only page
 * loading keeps state of its own, for the blank page and the one load queued behind it. Version
 * checks answer through callbacks, so their callers must not expect a result on return.
 * ShowLoginState brings the tray icon, view, buttons and focus into line with a new state.
 */
#include "uMainLoginPorts.h"

#include "Process.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uCommon_color.h"
#include "uCommon_network.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uLoginPost.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainFrm.h"
#include "uMainUpdate.h"
#include "uPageCallbacks.h"
#include "uPlugin_Rovinta.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uSkinScheme.h"
#include "uTrayPresence.h"
#include "uTrayStatus.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

const QString BlankUrl = QStringLiteral("about:blank");
// A queued load is held back for at most this long, counted from the start of the latest blank
// load.
constexpr int BlankLoadLimitMs = 2000;

}  // namespace

TFrmNemrix* TMainLoginPorts::Form() const {
    return FMain.Form();
}

void TMainLoginPorts::Log(const QString& line) {
    LogThread->Log(QStringLiteral("EVENT"), line);
}

void TMainLoginPorts::StoreLoginState(TLoginState state) {
    SetLoginState(state);
}

bool TMainLoginPorts::HasMainBrowser() const {
    return FMain.MainPage() != nullptr;
}

// An empty string stands for no page; a page that has loaded nothing yet also gives an empty
// address.
QString TMainLoginPorts::FrameUrl() const {
    return HasMainBrowser() ? FMain.MainPage()->url().toString() : QString();
}

// One load is kept waiting at most, and the newest wins. While about:blank is loading, LoadUrl(A)
// only stores A and a following LoadUrl(B) replaces it; when the blank page ends, B is loaded. A
// new request for the blank page drops the queued load and goes out at once.
void TMainLoginPorts::LoadUrl(const QString& url) {
    WebPage* page = FMain.MainPage();
    if (page == nullptr)
        return;
    // A load begun while the blank page (after a reply was read) is still loading can be lost:
    // the blank page's end is then the last the page reports and the log-in waits for ever.
    // Such a load waits for the blank page's end.
    FLoadAfterBlank.clear();
    if (FBlankLoading && url != BlankUrl) {
        FLoadAfterBlank = url;
        return;
    }
    if (url == BlankUrl) {
        FBlankLoading = true;
        // Each blank load has its own number. If load 1 is followed by load 2 within the limit,
        // the timer of load 1 still fires, finds 1 != 2 and leaves the waiting for load 2 alone.
        const unsigned blank = ++FBlankLoads;
        const auto blankEnded = [this, blank, page = QPointer<WebPage>(page)] {
            // The signal and the timer both run this. Whichever comes first clears FBlankLoading,
            // so the other returns here and the queued address is loaded only once.
            if (!FBlankLoading || blank != FBlankLoads)
                return;
            // The flag is cleared and the queue emptied before load is called, so a LoadUrl made
            // in response to that load finds nothing waiting.
            FBlankLoading = false;
            if (page && !FLoadAfterBlank.isEmpty())
                page->load(QUrl(std::exchange(FLoadAfterBlank, QString())));
        };
        // Connected before the load starts, so that even a very quick end is noticed.
        QObject::connect(page, &QWebEnginePage::loadFinished, page, blankEnded,
                         Qt::SingleShotConnection);
        // Should the blank page never report its end.
        QTimer::singleShot(BlankLoadLimitMs, page, blankEnded);
    }
    page->load(QUrl(url));
}

void TMainLoginPorts::PostForm(const QString& url, const QByteArray& body) {
    if (HasMainBrowser())
        FMain.MainPage()->load(LoginPostRequest(QUrl(url), body));
}

void TMainLoginPorts::Reload() {
    if (HasMainBrowser())
        FMain.MainPage()->triggerAction(QWebEnginePage::Reload);
}

void TMainLoginPorts::RunScript(const QString& script) {
    if (HasMainBrowser())
        RunInApplicationPage(FMain.MainPage(), script);
}

// The timers are members of the data module and end with it, so the pointer is looked up for each
// call and must not be kept.
QTimer* TMainLoginPorts::TimerOf(TLoginTimer timer) {
    if (DmMain == nullptr)
        return nullptr;
    // Without a default case, compilers that warn about unhandled enumerators point here when
    // TLoginTimer grows. A value not listed gives nullptr, which StartTimer and StopTimer ignore.
    switch (timer) {
        case TLoginTimer::LoginAttempt:
            return &DmMain->TimerLoginAttempt;
        case TLoginTimer::DoLogin:
            return &DmMain->TimerDoLogin;
        case TLoginTimer::SuccessLoginAuth:
            return &DmMain->TimerSuccessLoginAuth;
        case TLoginTimer::SuccessLogin:
            return &DmMain->TimerSuccessLogin;
        case TLoginTimer::WorkAfterLoadedMain:
            return &DmMain->TimerWorkAfterLoadedMain;
        case TLoginTimer::CheckIdle:
            return &DmMain->TimerCheckIdle;
        case TLoginTimer::DetectInternet:
            return &DmMain->TimerDetectInternet;
        case TLoginTimer::CheckUpdateInLogon:
            return &DmMain->TimerCheckUpdateInLogon;
        case TLoginTimer::Logout:
            return &DmMain->TimerLogout;
    }
    return nullptr;
}

void TMainLoginPorts::StartTimer(TLoginTimer timer, int ms) {
    if (QTimer* t = TimerOf(timer)) {
        t->setInterval(ms);
        // Starting a running QTimer begins its interval anew, so a repeated call postpones the
        // timeout and does not add a second one.
        t->start();
    }
}

void TMainLoginPorts::StopTimer(TLoginTimer timer) {
    if (QTimer* t = TimerOf(timer))
        t->stop();
}

void TMainLoginPorts::Later(int ms, std::function<void()> step) {
    // FMain is the context object: the step runs in its thread and is dropped if FMain is
    // destroyed before the time is up.
    QTimer::singleShot(ms, &FMain, std::move(step));
}

void TMainLoginPorts::ShowBox(const QString& caption, const QString& text) {
    FMain.ThreadMessageBox(caption, text);
}

QString TMainLoginPorts::CompanyText() const {
    // Until the window exists the stored company code answers; IdText falls back on the stored id
    // in the same way.
    return Form() ? Form()->EditLoginCompanyCode->text() : MyInfo.CompanyCode;
}

QString TMainLoginPorts::IdText() const {
    return Form() ? Form()->LoginIdEdit()->text() : MyInfo.UserID;
}

QString TMainLoginPorts::PasswordText() const {
    // The password has no stored fallback here: without the window it is empty.
    return Form() ? Form()->EditLoginPassword->text() : QString();
}

void TMainLoginPorts::ClearPasswordEdit() {
    if (Form())
        Form()->EditLoginPassword->clear();
}

void TMainLoginPorts::Focus(TLoginField field) {
    if (!Form())
        return;
    QLineEdit* edit = nullptr;
    switch (field) {
        case TLoginField::Company:
            edit = Form()->EditLoginCompanyCode;
            break;
        case TLoginField::Id:
            edit = Form()->LoginIdEdit();
            break;
        case TLoginField::Password:
            edit = Form()->EditLoginPassword;
            break;
        // None leaves at once, so edit is set for each named field when it is used below.
        case TLoginField::None:
            return;
    }
    // A focus given while the window is still hidden takes effect when it shows.
    if (!edit->isHidden() && edit->isEnabled())
        edit->setFocus();
}

// The steps that need no window come first, so the tray icon and the service-information counter
// follow the state even while Form() is null.
void TMainLoginPorts::ShowLoginState(TLoginState state, bool wasLoggedOn) {
    Log(QStringLiteral("TFrmNemrix SetLoginOrLogon : %1, True, %2")
            .arg(int(state))
            .arg(wasLoggedOn ? QStringLiteral("True") : QStringLiteral("False")));
    // The icon goes online on reaching lsLoggedOn and offline only when a session was open before.
    // A failed attempt that falls back to lsLogin with wasLoggedOn false leaves it as it was.
    if (TTrayPresence* tray = FMain.TrayPresence()) {
        if (state == lsLoggedOn)
            tray->ChangeTrayIcon(0, tiOnline, false, TrayStatusText(tiOnline));
        else if (wasLoggedOn)
            tray->ChangeTrayIcon(0, tiOffline, false, TrayStatusText(tiOffline));
    }
    // Every change of the view begins the service-information attempts anew.
    if (DmMain)
        DmMain->HttpCliServiceInfo->Tag = 0;
    // Called ahead of the window check, so the call is made for each change of state, with or
    // without a window.
    const bool optimizing = FMain.TakeOptimizingNote(state);
    if (!Form())
        return;
    Form()->ShowView(MainViewFor(state, MyInfo.IsAppLocked));
    // A range test on the enumeration: the states declared from lsLoginCheck to lsAuthenticated
    // count as logging in, so the order of TLoginState matters here.
    const bool loggingIn = state >= lsLoginCheck && state <= lsAuthenticated;
    Form()->LblWaitOptimizing->setVisible(optimizing);
    Form()->BtnLogingCancel->setEnabled(loggingIn);
    Form()->LblBtnLogingCancel->setEnabled(loggingIn);
    // The id field gets the focus where input is expected, the cancel button during an attempt;
    // other states are given no focus here.
    if (state == lsLoggedOut || state == lsLogin)
        Focus(TLoginField::Id);
    else if (loggingIn)
        Form()->BtnLogingCancel->setFocus();
    // Web-view windows never outlive a change of the log-in state.
    TFrmBase::CloseWindowAll(QString());
}

void TMainLoginPorts::InitLogin() {
    FMain.DoInitLogin();
}

// With keepSession false the settings are loaded first, so the edits below are filled from freshly
// read values; with true they show what MyInfo already holds.
void TMainLoginPorts::ResetLoginView(bool keepSession) {
    Log(QStringLiteral("SetLoginViewInit: ") +
        (keepSession ? QStringLiteral("True") : QStringLiteral("False")));
    if (!keepSession)
        LoadSettings();
    Log(QStringLiteral("SetLoginViewInit : CompanyCode : ") + MyInfo.CompanyCode +
        QStringLiteral(", RealID : ") + MyInfo.UserID);
    // An empty name means no folder is set and none is made. An existing folder is no error for
    // mkpath, which also creates missing parents.
    if (!MyInfo.ReceivedFileFolder.isEmpty())
        QDir().mkpath(MyInfo.ReceivedFileFolder);
    FMain.CloseCheckUpdateForm();
    if (!Form())
        return;
    // The page's bottom strip belongs to a session; the main browser keeps the whole height.
    Form()->PnlMainContentsBottom->hide();
    Form()->LblChromiumMainBottom->hide();
    Form()->EditLoginCompanyCode->setText(MyInfo.CompanyCode);
    // The id goes into both edits, so it is there whichever of them the log-in page is using.
    Form()->EditLoginID->setText(MyInfo.UserID);
    Form()->EditLoginIDPKI->setText(MyInfo.UserID);
    Form()->CheckBoxAutoLogin->setChecked(MyInfo.AutoLogin);
    Form()->CheckBoxAutoLogin->setEnabled(true);
    Form()->CheckBoxAutoLogin->show();
    Form()->LblAutoLogin->show();
}

// The data module calls done with the kind of update it found; without a data module done is not
// called.
void TMainLoginPorts::CheckUpdate(std::function<void(int)> done) {
    if (DmMain)
        DmMain->CheckUpdateTest(QStringLiteral("DoRealLogin"), std::move(done));
}

void TMainLoginPorts::ServerVersion(std::function<void(QString)> done) {
    if (DmMain)
        DmMain->CheckServerUpdateTestByPOST(QStringLiteral("DoRealLogin"), std::move(done));
}

QString TMainLoginPorts::StoredWebVersion(const QString& serverVersion) {
    // GetWebVersion writes through its second argument, so an empty string is the answer when it
    // writes nothing.
    QString stored;
    TRegInfo::GetWebVersion(serverVersion, stored);
    return stored;
}

bool TMainLoginPorts::ResourcesMissing() const {
    return TMainUpdate::ResourceLibrariesMissing();
}

bool TMainLoginPorts::DebuggerAttached() const {
    return platform::process::isDebuggerAttached();
}

// True means the request was taken up or an update had already begun, not that it has finished.
// False means there is no update object or it refused.
bool TMainLoginPorts::StartUpdate(TLoginUpdate kind) {
    if (!FMain.Update())
        return false;
    switch (kind) {
        case TLoginUpdate::Full:
            return FMain.Update()->StartUpdate(TStartUpdateRequest::FullUpdate());
        case TLoginUpdate::WebChanged:
            return FMain.Update()->StartUpdate(TStartUpdateRequest::WebUpdate());
        case TLoginUpdate::Part:
            return FMain.Update()->StartUpdate(TStartUpdateRequest::PartUpdate());
        case TLoginUpdate::DropResources:
            return FMain.Update()->StartUpdate(TStartUpdateRequest::DropResourcesUpdate());
    }
    return false;
}

void TMainLoginPorts::AbortServerRequests() {
    if (DmMain)
        DmMain->StopForLogout();
}

bool TMainLoginPorts::IsInternetConnected() const {
    return TCommonClass::IsInternetConnected();
}

// Fills the fields that do not depend on what the user typed, so neither the company code, the id
// nor the password is set here.
TLoginFormFields TMainLoginPorts::FormBase() const {
    TLoginFormFields fields;
    fields.DeviceId = MyInfo.DeviceID;
    fields.DeviceMacAddress = MyInfo.DeviceMacAddress;
    fields.DeviceName = MyInfo.DeviceName;
    fields.Lang = ProductInstallInfo.Lang;
    fields.AppVersion = AppInfo.ExeVersion;
    fields.OsVersion = AppInfo.OSInfo;
    const TSchemeColors colors =
        SchemeColorsFrom(MyInfo.AppColorScheme.value_or(QStringList()), SkinDefaultColors());
    // The colours are appended without names, so their position is what tells them apart; the
    // order of this list must be kept.
    for (const TSchemeEntry entry :
         {FormBgColor, CaptionBgColor, CaptionTextColorActive, CaptionTextColorInactive,
          ButtonBgColor, ButtonTextColor, ButtonTextColorOver, PanelBottomColor, BorderOuterColor,
          BorderInnerColor})
        fields.Colors << TCommonClass::ColorToHex(colors[entry]);
    return fields;
}

QString TMainLoginPorts::PassPhrase() const {
    return TRegInfo::RegistryPassPhrase();
}

void TMainLoginPorts::SaveCommonSettings() {
    TRegInfo::SetCommonRegInfo();
}

void TMainLoginPorts::SaveUserSettings() {
    TRegInfo::SetUserRegInfo(false);
}

void TMainLoginPorts::LoadUserSettings() {
    TRegInfo::GetUserRegInfo();
}

void TMainLoginPorts::EnterLoggedOn() {
    if (DmMain) {
        // The start of the week after which a session ends by itself.
        DmMain->RunState().FLogonTime = QDateTime::currentDateTime();
        // These timers run with the interval they already hold, unlike those begun through
        // StartTimer, which sets one.
        DmMain->TimerCheckIdle.start();
        DmMain->TimerCheckUpdateInLogon.start();
        DmMain->TimerRovintaCheck.start();
    }
    FMain.SetFormZoom(true);
    // A lock still on from before the log-out comes back.
    if (MyInfo.IsAppLocked) {
        // The kind of lock comes from MyInfo and the password is passed empty, because an existing
        // lock is put back and no new one is set.
        FMain.SetAppLock(true, MyInfo.IsAppLockSimple, QString(), true);
    }
}

void TMainLoginPorts::StopPlugins() {
    // One try covers the three calls: an exception in one skips those after it and is logged, and
    // leaving the session is not interrupted by it.
    try {
        RovintaStopServer(QStringLiteral("StopLoginAction"), RovintaServerFolder(), false);
        RovintaStopViewer(QStringLiteral("StopLoginAction"), RovintaViewerFolder(), false);
        RovintaDeleteAppData();
    } catch (const std::exception& error) {
        Log(QStringLiteral("TMain StopLoginAction RovintaStop Error: ") +
            QString::fromUtf8(error.what()));
    }
}

void TMainLoginPorts::StartCertificateLogin() {
    FMain.DoLoginEPKI(QStringLiteral("LOGIN"), QString());
}

void TMainLoginPorts::LeaveSession() {
    FreeSessionObjects();
}

void TMainLoginPorts::ForgetOnlineStart() {
    if (DmMain)
        DmMain->RunState().FOnlineStarted = false;
}

void TMainLoginPorts::ClearLocalResource() {
    FMain.ClearLocalResource();
}

void TMainLoginPorts::ResetInfoBars() {
    if (Form())
        Form()->ResetInfoBars();
}

bool TMainLoginPorts::ShowRestartMessage() {
    // Without ChromiumInfo the answer is simply whether there is a main page.
    return ChromiumInfo ? ChromiumInfo->ShowRestartMessage(FMain.MainPage()) : HasMainBrowser();
}
