#pragma once
// Decisions of the log-in sequence that need no browser: what the ready log-in page starts,
// whether the log-in view's form may be sent, and what a log-out stops and clears.

#include <QString>

enum class TBeforeLoginAction { Nothing, DoLogin, DoLoginOnly };

struct TBeforeLoginInput {
    bool TempOnly = false;
    bool AutoLogin = false;
    QString UserID;
    QString Password;
    QString LoginAuthKey;
    QString FullUserID;  // CompanyCode + "." + UserID
    QString PassPhrase;  // the settings' pass phrase the key was encrypted under
};

TBeforeLoginAction DecideBeforeLogin(const TBeforeLoginInput& in);

enum class TLoginField { None, Company, Id, Password };

struct TLoginFormCheck {
    bool Send = false;
    int BoxTextId = 0;  // 0: no box
    QString BoxText;
    TLoginField Focus = TLoginField::None;
};

// loginType 1 (certificate log-in) needs only the id, which then goes to the certificate
// request. The password is checked trimmed but sent as typed.
TLoginFormCheck CheckLoginForm(int loginType, const QString& company, const QString& id,
                               const QString& password);

struct TStopLoginPlan {
    bool StopTimers = false;          // the log-in and logged-on timers
    bool ClearCredentials = false;    // password, stored key and the one-time mark
    bool ResetView = false;           // the log-in view, tray and bars
    bool LeaveServerSession = false;  // "logout" page, pending requests, P2P listener, windows
};

TStopLoginPlan PlanStopLogin(bool keepCredentials, bool shuttingDown);
