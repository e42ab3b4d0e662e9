#pragma once
// TLoginFlow: the log-in state machine, from the ready log-in page to the logged-on main page
// and back. It reaches the browser, timers, boxes, view and server only through TLoginPorts.
// Every asynchronous step carries the attempt number that a log-out or a new attempt raises,
// so an answer of an abandoned attempt changes nothing.

#include "uLoginForm.h"
#include "uLoginRules.h"
#include "uProductInfo.h"

#include <QByteArray>
#include <QString>

#include <functional>

enum class TLoginTimer {
    LoginAttempt,
    DoLogin,
    SuccessLoginAuth,
    SuccessLogin,
    WorkAfterLoadedMain,
    CheckIdle,
    DetectInternet,
    CheckUpdateInLogon,
    Logout,
};

// The kinds of update a log-in can start instead of posting.
enum class TLoginUpdate { Full, WebChanged, Part, DropResources };

class TLoginPorts {
public:
    virtual ~TLoginPorts() = default;
    virtual void Log(const QString& line) = 0;
    // Records the state in MyInfo's settings (the logged-on marks).
    virtual void StoreLoginState(TLoginState state) = 0;

    // The main browser's main frame.
    virtual bool HasMainBrowser() const = 0;
    virtual QString FrameUrl() const = 0;
    virtual void LoadUrl(const QString& url) = 0;
    virtual void PostForm(const QString& url, const QByteArray& body) = 0;
    virtual void Reload() = 0;
    virtual void RunScript(const QString& script) = 0;

    virtual void StartTimer(TLoginTimer timer, int ms) = 0;
    virtual void StopTimer(TLoginTimer timer) = 0;
    virtual void Later(int ms, std::function<void()> step) = 0;

    virtual void ShowBox(const QString& caption, const QString& text) = 0;

    // The log-in view.
    virtual QString CompanyText() const = 0;
    virtual QString IdText() const = 0;
    virtual QString PasswordText() const = 0;
    virtual void ClearPasswordEdit() = 0;
    virtual void Focus(TLoginField field) = 0;
    // Shows the view of the state (log-in, logging-in or main view); resets it after a log-out.
    virtual void ShowLoginState(TLoginState state, bool wasLoggedOn) = 0;
    // The log-in page is ready: the main window shows (or stays hidden as the user set).
    virtual void InitLogin() = 0;
    virtual void ResetLoginView(bool keepSession) = 0;

    // The server: update check (-1 failure, 0 latest, 1 optional, 2 must, 3 reinstall) and
    // the web version ("" = none), both answering later.
    virtual void CheckUpdate(std::function<void(int)> done) = 0;
    virtual void ServerVersion(std::function<void(QString)> done) = 0;
    // The stored web version, which also records a new one.
    virtual QString StoredWebVersion(const QString& serverVersion) = 0;
    virtual bool ResourcesMissing() const = 0;
    // Under a debugger missing resources start no update.
    virtual bool DebuggerAttached() const = 0;
    // False when the update was refused and nothing started: the log-in goes on.
    virtual bool StartUpdate(TLoginUpdate kind) = 0;
    virtual void AbortServerRequests() = 0;
    virtual bool IsInternetConnected() const = 0;

    // Everything of the form that is not a credential field.
    virtual TLoginFormFields FormBase() const = 0;
    virtual QString PassPhrase() const = 0;
    virtual void SaveCommonSettings() = 0;
    virtual void SaveUserSettings() = 0;
    virtual void LoadUserSettings() = 0;
    // The logged-on extras (idle, presence, update notice) and their undoing.
    virtual void EnterLoggedOn() = 0;
    virtual void LeaveSession() = 0;
    // Stops what the remote-support plug-in runs, without asking it, and deletes its settings.
    virtual void StopPlugins() = 0;
    // The certificate log-in of the user id; its end logs in or stops the attempt.
    virtual void StartCertificateLogin() = 0;
    // Every log-out: the next network change starts the opening again, and the local copies of
    // the server's images go.
    virtual void ForgetOnlineStart() = 0;
    virtual void ClearLocalResource() = 0;
    // The main window's update and notice bars back to their first texts, hidden.
    virtual void ResetInfoBars() = 0;
    // True when the main browser exists; without it the user is told to start the program
    // again, and it ends.
    virtual bool ShowRestartMessage() = 0;
};

class TLoginFlow {
public:
    TLoginFlow(TLoginPorts& ports, TMyInfo& info) : FPorts(ports), FInfo(info) {}

    // The log-in page is ready in state 0 or 1.
    void DoBeforeLogin();
    // The log-in button or Enter in the view.
    void DoLoginByForm();
    void DoLogin();
    bool DoLoginOnly();
    // The one-time log-in handed to a running client; another user logged on is logged
    // out first.
    void HandOverLogin(bool otherUserLoggedOn);
    void DoRealLogin(const QString& realId, bool credentialMode, bool reuseFields);
    void StopLoginAction(bool keepCredentials, bool shuttingDown);

    void CallbackGetText_UserLogonCheck(const QString& text);
    void CallbackGetText_UserLogon(const QString& text);

    void OnTimer(TLoginTimer timer);
    // A load error of a log-in step: the attempt timer ticks again without a reset.
    void RetryAttempt();

    int AttemptCount() const { return FAttemptCount; }
    unsigned Attempt() const { return FAttempt; }

    QString RootUrl() const { return ProductUrlInfo.NemrixRootUrl; }

private:
    void SetState(TLoginState state);
    void StopWithBox(const QString& text);
    // One DoRealLogin on its way through the server checks.
    struct TRealLogin {
        unsigned Attempt = 0;
        QString RealId;
        bool CredentialMode = false;
        bool ReuseFields = false;
        TOneTimeInfo Info;  // the one-time texts as they were when the attempt began
        int UpdateKind = 0;
    };
    void AskServerVersion(const TRealLogin& login, int tries);
    void PostLogin(const TRealLogin& login);
    void UpdateOrPost(const TRealLogin& login, TLoginUpdate kind);
    bool Current(unsigned attempt) const { return attempt == FAttempt; }

    TLoginPorts& FPorts;
    TMyInfo& FInfo;
    unsigned FAttempt = 0;
    int FAttemptCount = 0;
};
