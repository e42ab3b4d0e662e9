#pragma once
// The log-in road router: what a finished load of the main browser's main frame means for the
// log-in sequence, from the address, the HTTP status and the log-in state.

#include <QString>
#include <QStringList>

#include <optional>

enum class TLoadEndAction {
    None,
    DoBeforeLogin,           // the log-in page is ready: automatic or command-line log-in
    StopLogin,               // log out
    StopLoginWithAuthBox,    // log out, box "not a valid log-in authentication"
    StopLoginWithFailBox,    // log out, box "log-in failed - <stage> - status"
    ReadLogonCheckText,      // hand the page's text to the log-on check reader
    ReadLogonText,           // hand the page's text to the log-in result reader
    StartSuccessLoginTimer,  // complete the log-on
    LoadBlank,               // the log-out page: load "about:blank"
};

struct TLoadEndDecision {
    QStringList LogLines;
    TLoadEndAction Action = TLoadEndAction::None;
    QString FailStage;  // "LOGINCHECK", "LOGON" or "MAIN" with StopLoginWithFailBox
};

// std::nullopt when the service information holds no web application root (root empty):
// nothing of the road runs then.
std::optional<TLoadEndDecision> RouteMainLoadEnd(const QString& url, int status, int state,
                                                 const QString& root);

// The box text of a failed stage: "<log-in failed> - <stage> - <status code: n>".
QString LoginFailBoxText(const QString& stage, int status);
