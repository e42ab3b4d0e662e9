/*
 * Checks how a finished load of the main frame is routed. Address, HTTP status and login state
 * together select one action, the log lines and, for a failed login step, the stage named in the
 * message box. A table drives one parameterised test, and two single tests cover the missing root
 * and the box text.
 */
#include "LoadEndRouter.h"

#include <gtest/gtest.h>

namespace {

const QString Root = "http://127.0.0.1:7880/nemrix/";

struct RoadCase {
    const char* path;  // after the root; "!" marks an absolute address
    int status;
    int state;
    TLoadEndAction action;
    const char* lastLog;  // start of the decision's last log line
    // Stays empty in rows that open no fail box, and the test then expects an empty stage.
    const char* stage = "";
};

// A lone "!" gives an empty address, which the table needs for the load that has none.
QString AddressOf(const char* path) {
    const QString text = QString::fromUtf8(path);
    return text.startsWith('!') ? text.mid(1) : Root + text;
}

class LoadEndRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(LoadEndRoad, RoutesByAddressStatusAndState) {
    const RoadCase& road = GetParam();
    const auto decision = RouteMainLoadEnd(AddressOf(road.path), road.status, road.state, Root);
    // Stops the test here when there is no decision, since the lines below read through the
    // optional.
    ASSERT_TRUE(decision.has_value());
    EXPECT_EQ(decision->Action, road.action);
    EXPECT_EQ(decision->FailStage, road.stage);
    // The first line is the same for every address and carries only status and state, such as
    // "LoadEnd MAIN : 200 : 0".
    EXPECT_EQ(decision->LogLines.first(),
              QStringLiteral("LoadEnd MAIN : %1 : %2").arg(road.status).arg(road.state));
    // Only the start is compared, so a row can leave out the end of a long line, such as an
    // address.
    EXPECT_TRUE(decision->LogLines.last().startsWith(road.lastLog))
        << decision->LogLines.last().toStdString();
}

using A = TLoadEndAction;
// The same address leads to different actions as the state moves on: "login" starts the login in
// state 0, is left alone in state 2 and ends the login with a box in states 3 and 5. For the login
// steps the status decides next: "api/logincheck" in state 2 has its text read at 200 but gives
// the "LOGINCHECK" box at 500.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadEndRoad,
    ::testing::Values(
        RoadCase{"login", 200, 0, A::DoBeforeLogin, "LoadEnd MAIN lsLogin : 200 : 0"},
        RoadCase{"loginpc", 200, 1, A::DoBeforeLogin, "LoadEnd MAIN lsLogin"},
        RoadCase{"loginpc?lang=ko", 200, 1, A::DoBeforeLogin, "LoadEnd MAIN lsLogin"},
        RoadCase{"login", 200, 2, A::None, "LoadEnd MAIN lsLoginCheck : 200 : 2"},
        RoadCase{"login", 200, 3, A::StopLoginWithAuthBox, "LoadEnd MAIN AUTH FAIL 0 : 200 : 3 : "},
        RoadCase{"login", 200, 5, A::StopLoginWithAuthBox, "LoadEnd MAIN AUTH FAIL 0"},
        RoadCase{"api/logincheck", 200, 2, A::ReadLogonCheckText,
                 "LoadEnd MAIN Waiting UserLogonCheck Callback : 200 : 2"},
        RoadCase{"api/logincheck?lang=en", 200, 2, A::ReadLogonCheckText, "LoadEnd MAIN Waiting"},
        RoadCase{"api/logincheck", 500, 2, A::StopLoginWithFailBox, "LoadEnd MAIN Waiting",
                 "LOGINCHECK"},
        RoadCase{"loginProcess", 200, 3, A::ReadLogonText,
                 "LoadEnd MAIN Waiting UserLogon Callback : 200 : 3"},
        RoadCase{"loginProcess", 403, 3, A::StopLoginWithFailBox, "LoadEnd MAIN Waiting", "LOGON"},
        RoadCase{"pc/main", 200, 4, A::StartSuccessLoginTimer,
                 "LoadEnd MAIN Waiting Main : 200 : 4"},
        RoadCase{"pc/main", 404, 4, A::StopLoginWithFailBox, "LoadEnd MAIN Waiting Main", "MAIN"},
        RoadCase{"logout", 200, 5, A::LoadBlank, "LoadEnd MAIN Logout : 200 : 5"},
        RoadCase{"!about:blank", 0, 5, A::None, "LoadEnd MAIN Stop #2 : 0 : 5"},
        RoadCase{"!", 0, 5, A::None, "LoadEnd MAIN Stop #1 : 0 : 5"},
        // Anything else on the main frame logs out: comparisons are exact and case-sensitive.
        RoadCase{"Login", 200, 0, A::StopLogin, "LoadEnd MAIN Fail : 200 : 0 - "},
        RoadCase{"pc/main?x=1", 200, 4, A::StopLogin, "LoadEnd MAIN Fail"},
        RoadCase{"loginProcess?lang=ko", 200, 3, A::StopLogin, "LoadEnd MAIN Fail"},
        RoadCase{"!http://elsewhere.example/login", 200, 0, A::StopLogin, "LoadEnd MAIN Fail"}));

TEST(LoadEndRouter, NothingRunsWithoutAWebApplicationRoot) {
    // With an empty root no address can be placed, so the result is no decision at all rather than
    // the logout given to unknown pages.
    EXPECT_FALSE(RouteMainLoadEnd(Root + "login", 200, 0, "").has_value());
}

TEST(LoadEndRouter, FailBoxNamesTheStageAndTheStatus) {
    EXPECT_EQ(LoginFailBoxText("MAIN", 404), "로그인이 실패했습니다. - MAIN - 응답코드: 404");
}

}  // namespace
