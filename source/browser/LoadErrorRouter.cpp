/*
 * Maps a failed load to log lines and at most one follow-up action, using the same page classes as
 * the load-end rule. The page picks the branch, and the log-in state then tells a failure before
 * the log-in began from one on the way.
 */
#include "LoadErrorRouter.h"

#include "LoginRoadPage.h"

std::optional<TLoadErrorDecision> RouteMainLoadError(const QString& url, int code, int state,
                                                     const QString& root) {
    if (root.isEmpty()) {
        return std::nullopt;
    }
    const QString codeState = QStringLiteral("%1 : %2").arg(code).arg(state);
    const QString first =
        QStringLiteral("LoadError MAIN : ") + codeState + QStringLiteral(" - ") + url;
    TLoadErrorDecision decision;
    decision.LogLines << first;
    const bool beforeLogin = state == 0 || state == 1;
    switch (ClassifyLoginRoadPage(url, root)) {
        case TLoginRoadPage::Login:
            // Only states 0 and 1 lead to an action here. In state 2 and in later states the
            // failure of the log-in page is logged and nothing else happens.
            if (beforeLogin) {
                decision.LogLines << QStringLiteral("LoadError MAIN lsLogin : ") + codeState +
                                         QStringLiteral(" - ") + url;
                decision.Action = TLoadErrorAction::DoBeforeLogin;
            } else if (state == 2) {
                decision.LogLines << QStringLiteral("LoadError MAIN lsLoginCheck : ") + codeState;
            } else {
                decision.LogLines << QStringLiteral("LoadError MAIN Login : ") + codeState +
                                         QStringLiteral(" : ") + url + QStringLiteral(" - ") + root;
            }
            break;
        case TLoginRoadPage::LoginCheck:
        case TLoginRoadPage::LoginResult:
            // A failed "loginProcess" in state 2 asks for a retry; in state 1 there is no attempt
            // to repeat, so the action stays None.
            if (!beforeLogin) {
                decision.Action = TLoadErrorAction::RetryLoginAttempt;
            }
            break;
        default:
            decision.LogLines << first;
            break;
    }
    return decision;
}
