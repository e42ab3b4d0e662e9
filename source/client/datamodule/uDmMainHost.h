#pragma once
// What the data module needs of the client controller: the controller's run state it reads and
// writes, and the controller's operations its timers and requests lead to.

#include <QDateTime>
#include <QString>

class QWidget;
class TServiceJsonInfo;

// Fields of the client controller that the data module shares. Null times mean "not yet".
struct TMainRunState {
    bool FOnlineStarted = false;      // the opening ran for the current network connection
    QDateTime FOfflineTime;           // when the network was last seen going down
    QDateTime FLogonTime;             // when the last log-in succeeded
    bool FTerminateBoxShown = false;  // a terminating box was handled
    int FIdleSeconds = 0;             // seconds without user input, as last measured
};

// The timers whose work belongs to the controller: the data module only paces them.
enum class TDmMainStep {
    Terminate,            // TimerTerminate: TerminateApp("TerminateTimer")
    LoginAttempt,         // TimerLoginAttempt: one log-in attempt step
    DoLogin,              // TimerDoLogin: the log-in post
    SuccessLoginAuth,     // TimerSuccessLoginAuth: state lsAuthenticated, the main page
    SuccessLogin,         // TimerSuccessLogin: state lsLoggedOn, the logged-on timers
    WorkAfterLoadedMain,  // TimerWorkAfterLoadedMain
    CheckUpdateInLogon,   // TimerCheckUpdateInLogon, every 20 hours
    RovintaCheck,         // TimerRovintaCheck: the plug-in watchdog
};

class TDmMainHost {
public:
    virtual ~TDmMainHost() = default;

    virtual TMainRunState& RunState() = 0;
    virtual TServiceJsonInfo& ServiceJsonInfo() = 0;

    // Log-out, a box with caption and text, and the end of the program; callable from any thread.
    virtual void ThreadMessageBoxTerminate(const QString& caption, const QString& text) = 0;
    virtual void StopLoginAction(bool keepAutoLogin, bool silent) = 0;
    // State lsLogin and the update-check window.
    virtual void ShowCheckUpdateForm() = 0;
    // Closes the update-check window unless it shows a found update.
    virtual void CloseCheckUpdateForm() = 0;
    // The update decision once the service information was read.
    virtual void DoUpdate() = 0;
    virtual void SetSubStatusAutoAway(bool away) = 0;
    virtual void SetAppLock(bool lock, bool temporary, const QString& password, bool forced) = 0;
    // Runs script in the main browser's main frame; false when there is no such frame.
    virtual bool RunMainFrameScript(const QString& script) = 0;
    // The "mainbottom" page's view, or nullptr.
    virtual QWidget* MainBottomView() = 0;
    // Cancels every pending browser download that is neither finished nor cancelled, each
    // failure logged on its own, and empties the list.
    virtual void CancelPendingDownloads() = 0;
    // Stops the P2P listener and the connections it took.
    virtual void StopP2PListener() = 0;
    virtual void RunStep(TDmMainStep step) = 0;
};
