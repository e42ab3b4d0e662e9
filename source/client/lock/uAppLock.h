#pragma once
// TAppLock: the application lock. While logged on the user locks the messenger (tray, hot key,
// page, idle time); the main window then shows its lock page, every web-view window hides and
// the tray shows the lock. The normal lock is released with the log-in password, which the page
// confirms, or for certificate users with the certificate; the temporary (simple) lock with the
// PIN of the per-user settings. It reaches the window, tray and page only through its ports.

#include <QString>

struct TMyInfo;

class TAppLockPorts {
public:
    virtual ~TAppLockPorts() = default;
    virtual void Log(const QString& line) = 0;
    // The lock page with its title; the password row only for password users.
    virtual void ShowLockPage(const QString& title, bool passwordRow) = 0;
    // The main side again, every window brought to the front.
    virtual void ShowMainPage() = 0;
    virtual QString UnlockText() const = 0;
    virtual void ClearUnlockText() = 0;
    virtual void FocusUnlockEdit() = 0;
    virtual void ChangeTrayIcon(int index, const QString& text) = 0;
    // The icon and tip remembered while locked.
    virtual void ShowSavedTrayIcon() = 0;
    virtual void ShowBalloon(const QString& text) = 0;
    virtual void ShowBox(const QString& text) = 0;
    virtual void SaveCommonSettings() = 0;
    // Hides (or shows again) every open web-view window after the lock flag changed.
    virtual void LockWindows() = 0;
    virtual QString StoredPin() const = 0;
    virtual QString FullUserId() const = 0;
    // Runs a script in the main browser's main frame; false when there is none.
    virtual bool RunMainFrameScript(const QString& script) = 0;
    virtual void CertificateUnlock() = 0;
};

class TAppLock {
public:
    TAppLock(TAppLockPorts& ports, TMyInfo& info) : FPorts(ports), FInfo(info) {}

    // Only while logged on, and only when the state changes unless forced.
    void SetAppLock(bool lock, bool temporary, const QString& password, bool force);
    void SetAppLockSimple(bool lock);
    // The lock page's unlock button or Enter in its edit.
    void DoLockRelease();
    // The page's answer to the password confirmation asked by DoLockRelease.
    void ResponsePwdConfirm(int result, const QString& fullId, const QString& kind,
                            const QString& password);

    bool ConfirmPending() const { return FConfirmPending; }

private:
    void Lock(bool temporary);
    void Unlock(bool temporary, const QString& password);
    void AskPasswordConfirm(const QString& password);

    TAppLockPorts& FPorts;
    TMyInfo& FInfo;
    // The password sent to the page for confirmation; its answer is taken only while pending.
    bool FConfirmPending = false;
    QString FConfirmPassword;
};

// The page call that asks the web application to check the password of fullId.
QString PwdConfirmScript(const QString& fullId, const QString& password);
