/*
 * Checks how a failed load of the main frame is routed by address and login state. The result is
 * one action, a retry, a fresh start of the login or nothing, together with the log lines.
 */
#include "LoadErrorRouter.h"

#include <gtest/gtest.h>

namespace {

const QString Root = "http://127.0.0.1:7880/nemrix/";

struct ErrorCase {
    const char* path;
    int state;
    TLoadErrorAction action;
    const char* lastLog;
};

class LoadErrorRoad : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LoadErrorRoad, RetriesOnlyStepsOfALogInUnderWay) {
    const ErrorCase& road = GetParam();
    // The error code is the same in every row, so address and state alone make the difference.
    const auto decision = RouteMainLoadError(Root + road.path, -105, road.state, Root);
    ASSERT_TRUE(decision.has_value());
    EXPECT_EQ(decision->Action, road.action);
    // Unlike the load end line, the first line here also carries the full address.
    EXPECT_EQ(decision->LogLines.first(),
              QStringLiteral("LoadError MAIN : -105 : %1 - ").arg(road.state) + Root + road.path);
    EXPECT_TRUE(decision->LogLines.last().startsWith(road.lastLog))
        << decision->LogLines.last().toStdString();
}

using E = TLoadErrorAction;
// A login step is retried only in its own state: "loginProcess" is retried in state 3 but left
// alone in state 1. The login page starts the login again in states 0 and 1 only.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadErrorRoad,
    ::testing::Values(ErrorCase{"login", 0, E::DoBeforeLogin,
                                "LoadError MAIN lsLogin : -105 : 0 - "},
                      ErrorCase{"loginpc?lang=ko", 1, E::DoBeforeLogin, "LoadError MAIN lsLogin"},
                      ErrorCase{"login", 2, E::None, "LoadError MAIN lsLoginCheck : -105 : 2"},
                      ErrorCase{"login", 3, E::None, "LoadError MAIN Login : -105 : 3 : "},
                      ErrorCase{"api/logincheck", 2, E::RetryLoginAttempt, "LoadError MAIN : "},
                      ErrorCase{"loginProcess", 3, E::RetryLoginAttempt, "LoadError MAIN : "},
                      ErrorCase{"loginProcess", 1, E::None, "LoadError MAIN : "},
                      ErrorCase{"pc/main", 4, E::None, "LoadError MAIN : "}));

TEST(LoadErrorRouter, NothingRunsWithoutAWebApplicationRoot) {
    EXPECT_FALSE(RouteMainLoadError(Root + "login", -105, 0, "").has_value());
}

TEST(LoadErrorRouter, AnyOtherPageLogsTheFirstLineTwice) {
    const auto decision = RouteMainLoadError(Root + "pc/main", -3, 4, Root);
    // The count is asserted first because the next line indexes both entries.
    ASSERT_EQ(decision->LogLines.size(), 2);
    EXPECT_EQ(decision->LogLines[0], decision->LogLines[1]);
}

}  // namespace
