#pragma once
// TMainLoginPorts: the running client's side of the log-in state machine. The frame is the
// main browser's main frame, the timers are the data module's, the view is the main window's
// log-in page and the settings are the user's hive.

#include "uLoginFlow.h"

class QTimer;
class TFrmNemrix;
class TMain;

class TMainLoginPorts : public TLoginPorts {
public:
    explicit TMainLoginPorts(TMain& main) : FMain(main) {}

    void Log(const QString& line) override;
    void StoreLoginState(TLoginState state) override;

    bool HasMainBrowser() const override;
    QString FrameUrl() const override;
    void LoadUrl(const QString& url) override;
    void PostForm(const QString& url, const QByteArray& body) override;
    void Reload() override;
    void RunScript(const QString& script) override;

    void StartTimer(TLoginTimer timer, int ms) override;
    void StopTimer(TLoginTimer timer) override;
    void Later(int ms, std::function<void()> step) override;

    void ShowBox(const QString& caption, const QString& text) override;

    QString CompanyText() const override;
    QString IdText() const override;
    QString PasswordText() const override;
    void ClearPasswordEdit() override;
    void Focus(TLoginField field) override;
    void ShowLoginState(TLoginState state, bool wasLoggedOn) override;
    void ResetLoginView(bool keepSession) override;
    void InitLogin() override;

    void CheckUpdate(std::function<void(int)> done) override;
    void ServerVersion(std::function<void(QString)> done) override;
    QString StoredWebVersion(const QString& serverVersion) override;
    bool ResourcesMissing() const override;
    bool DebuggerAttached() const override;
    bool StartUpdate(TLoginUpdate kind) override;
    void AbortServerRequests() override;
    bool IsInternetConnected() const override;

    TLoginFormFields FormBase() const override;
    QString PassPhrase() const override;
    void SaveCommonSettings() override;
    void SaveUserSettings() override;
    void LoadUserSettings() override;
    void EnterLoggedOn() override;
    void LeaveSession() override;
    void StopPlugins() override;
    void StartCertificateLogin() override;
    void ForgetOnlineStart() override;
    void ClearLocalResource() override;
    void ResetInfoBars() override;
    bool ShowRestartMessage() override;

private:
    TFrmNemrix* Form() const;
    // The data module's timer of a step; none before the data module exists.
    static QTimer* TimerOf(TLoginTimer timer);

    TMain& FMain;
    bool FBlankLoading = false;
    unsigned FBlankLoads = 0;  // which blank page load the waiting belongs to
    QString FLoadAfterBlank;   // a load waiting for the blank page's end
};
