#pragma once
// What the browser event host asks of the client around it: the log-in entry points of the
// controller, its boxes and the main window. The controller implements it.

#include <QString>

class QWidget;

class TBrowserHostCalls {
public:
    virtual ~TBrowserHostCalls() = default;

    // The log-in page is ready: the automatic or command-line log-in decision.
    virtual void DoBeforeLogin() = 0;
    // Log out; the browser host always passes both options off.
    virtual void StopLoginAction(bool keepView, bool saveOnly) = 0;
    // The whole text of the log-on check page and of the log-in result page.
    virtual void CallbackGetText_UserLogonCheck(const QString& text) = 0;
    virtual void CallbackGetText_UserLogon(const QString& text) = 0;
    // The main page answered: complete the log-on (the success timer, 10 ms).
    virtual void StartSuccessLoginTimer() = 0;
    // A log-in step failed to load: the attempt timer tries again.
    virtual void StartLoginAttemptTimer() = 0;
    // The per-user settings are read again from the registry.
    virtual void ReloadUserRegInfo() = 0;

    // A box that is queued and not waited for.
    virtual void ThreadMessageBox(const QString& caption, const QString& text) = 0;
    // Logs out, then shows a box; queued, not waited for.
    virtual void ThreadMessageBoxLogout(const QString& caption, const QString& text) = 0;
    // Logs out, shows a box and ends the program; queued.
    virtual void ThreadMessageBoxTerminate(const QString& caption, const QString& text) = 0;
    // A topmost OK/Cancel box, waited for; true on OK.
    virtual bool ConfirmBox(const QString& caption, const QString& text) = 0;

    // Closes the main window (its close handler hides it to the tray).
    virtual void CloseMainWindow() = 0;
    // The re-activation window exists and its timer runs.
    virtual bool IsReactivationPending() const = 0;
    virtual void RefreshZOrder() = 0;
    // The "mainbottom" page has loaded: view (its browser) goes into the main window's bottom
    // panel, at view's height, in place of the one shown there before.
    virtual void ShowMainBottom(QWidget* view) = 0;
    // Runs script in the main browser's main frame (nothing when there is none).
    virtual void RunMainFrameScript(const QString& script) = 0;
};
