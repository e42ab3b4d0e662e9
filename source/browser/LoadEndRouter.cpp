/*
 * Turns a finished load into a decision: the address is classified as a page of the log-in road,
 * then the log-in state or the HTTP status picks the action, and log lines are gathered on the
 * way. Nothing is carried out here; the caller receives the lines and the action together. A
 * failed stage leaves its name in FailStage, and LoginFailBoxText builds a box text from such a
 * name and a status.
 */
#include "LoadEndRouter.h"

#include "LoginRoadPage.h"
#include "uPlugin_lang.h"

namespace {

QString CodeAndState(int status, int state) {
    return QStringLiteral("%1 : %2").arg(status).arg(state);
}

// A stage of the road answered 200: read on; any other status ends the log-in with a box.
void StageAnswered(TLoadEndDecision& decision, int status, TLoadEndAction onSuccess,
                   const char* stage) {
    // Exactly 200 is required, so 204 or 302 stops the log-in too. Status 500 on the log-in check
    // page gives StopLoginWithFailBox with FailStage "LOGINCHECK".
    if (status == 200) {
        decision.Action = onSuccess;
    } else {
        decision.Action = TLoadEndAction::StopLoginWithFailBox;
        decision.FailStage = QString::fromLatin1(stage);
    }
}

}  // namespace

std::optional<TLoadEndDecision> RouteMainLoadEnd(const QString& url, int status, int state,
                                                 const QString& root) {
    if (root.isEmpty()) {
        return std::nullopt;
    }
    const QString codeState = CodeAndState(status, state);
    TLoadEndDecision decision;
    // This line is added whatever the page is; status 200 in state 1 reads "LoadEnd MAIN : 200 :
    // 1".
    decision.LogLines << QStringLiteral("LoadEnd MAIN : ") + codeState;
    auto log = [&](const QString& line) { decision.LogLines << line; };
    switch (ClassifyLoginRoadPage(url, root)) {
        case TLoginRoadPage::Empty:
            log(QStringLiteral("LoadEnd MAIN Stop #1 : ") + codeState);
            break;
        case TLoginRoadPage::Blank:
            log(QStringLiteral("LoadEnd MAIN Stop #2 : ") + codeState);
            break;
        case TLoginRoadPage::Login:
            // The log-in page is judged by the state alone; the status is only logged. States 0
            // and 1 begin the log-in, state 2 leaves the action at None, and any other state stops
            // the log-in with the authentication box.
            if (state == 0 || state == 1) {
                log(QStringLiteral("LoadEnd MAIN lsLogin : ") + codeState);
                decision.Action = TLoadEndAction::DoBeforeLogin;
            } else if (state == 2) {
                log(QStringLiteral("LoadEnd MAIN lsLoginCheck : ") + codeState);
            } else {
                log(QStringLiteral("LoadEnd MAIN AUTH FAIL 0 : ") + codeState +
                    QStringLiteral(" : ") + url + QStringLiteral(" - ") + root);
                decision.Action = TLoadEndAction::StopLoginWithAuthBox;
            }
            break;
        case TLoginRoadPage::LoginCheck:
            log(QStringLiteral("LoadEnd MAIN Waiting UserLogonCheck Callback : ") + codeState);
            StageAnswered(decision, status, TLoadEndAction::ReadLogonCheckText, "LOGINCHECK");
            break;
        case TLoginRoadPage::LoginResult:
            log(QStringLiteral("LoadEnd MAIN Waiting UserLogon Callback : ") + codeState);
            StageAnswered(decision, status, TLoadEndAction::ReadLogonText, "LOGON");
            break;
        case TLoginRoadPage::Main:
            log(QStringLiteral("LoadEnd MAIN Waiting Main : ") + codeState);
            StageAnswered(decision, status, TLoadEndAction::StartSuccessLoginTimer, "MAIN");
            break;
        case TLoginRoadPage::Logout:
            log(QStringLiteral("LoadEnd MAIN Logout : ") + codeState);
            decision.Action = TLoadEndAction::LoadBlank;
            break;
        case TLoginRoadPage::Other:
            log(QStringLiteral("LoadEnd MAIN Fail : ") + codeState + QStringLiteral(" - ") + url);
            decision.Action = TLoadEndAction::StopLogin;
            break;
    }
    return decision;
}

// The number is put in after the text is fetched, so a text in the language table must keep its
// "%s" or the status will not show.
QString LoginFailBoxText(const QString& stage, int status) {
    return GetPluginLangStr(QStringLiteral("1313"), QStringLiteral("로그인이 실패했습니다.")) +
           QStringLiteral(" - ") + stage + QStringLiteral(" - ") +
           GetPluginLangStr(QStringLiteral("4047"), QStringLiteral("응답코드: %s"))
               .replace(QStringLiteral("%s"), QString::number(status));
}
