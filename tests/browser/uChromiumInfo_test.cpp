// The main page's road: the log-in pages it passes, their status, failed loads and the rules that
// log out.

#include "ChromiumInfoFixture.h"
#include "JsString.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

TEST_F(ChromiumInfoTest, TheLogInRoadFollowsTheMainFramesPagesAndTheirStatus) {
    server.page("/nemrix/login", "<html><body>login</body></html>");
    server.page("/nemrix/api/logincheck", "<html><body>{\"result\":\"ok\"}</body></html>");
    server.page("/nemrix/pc/main", "<html><body>gone</body></html>", 404);
    server.page("/nemrix/elsewhere", "<html><body>x</body></html>");

    LoadExpectingCalls("/nemrix/login", 1);
    MyInfo.LoginState = lsLoginCheck;
    LoadExpectingCalls("/nemrix/api/logincheck", 1);
    MyInfo.LoginState = lsAuthenticated;
    // Load start of the main page reads the user's settings again; its 404 logs out.
    LoadExpectingCalls("/nemrix/pc/main", 3);
    LoadExpectingCalls("/nemrix/elsewhere", 1);
    EXPECT_THAT(calls.calls,
                ElementsAre("DoBeforeLogin", "LogonCheck {\"result\":\"ok\"}", "ReloadUserRegInfo",
                            "StopLoginAction 0 0",
                            "Box 제플로 메신저 | 로그인이 실패했습니다. - MAIN - 응답코드: 404",
                            "StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, TheLogOutPageLoadsABlankPageAndNothingRunsWithoutARoot) {
    server.page("/nemrix/logout", "<html><body>bye</body></html>");
    page->load(server.url("/nemrix/logout"));
    ASSERT_TRUE(WaitFor([&] { return page->url() == QUrl("about:blank"); }));
    EXPECT_TRUE(calls.calls.isEmpty());

    ProductUrlInfo.NemrixRoot.clear();
    page->load(server.url("/nemrix/anything"));
    WaitFor([] { return false; }, 1000);
    EXPECT_TRUE(calls.calls.isEmpty()) << calls.calls.join(", ").toStdString();
}

TEST_F(ChromiumInfoTest, FailedLoadsRetryALogInUnderWay) {
    // Nothing listens on port 1: every load of this root fails.
    ProductUrlInfo.NemrixRoot = "http://127.0.0.1:1/nemrix";
    ProductUrlInfo.NemrixRootUrl = "http://127.0.0.1:1/nemrix/";
    page->load(QUrl("http://127.0.0.1:1/nemrix/login"));
    ASSERT_TRUE(WaitFor([&] { return calls.calls.size() == 1; }));
    MyInfo.LoginState = lsLoggingIn;
    page->load(QUrl("http://127.0.0.1:1/nemrix/loginProcess"));
    ASSERT_TRUE(WaitFor([&] { return calls.calls.size() == 2; }));
    EXPECT_THAT(calls.calls, ElementsAre("DoBeforeLogin", "LoginAttemptTimer"));
}

TEST_F(ChromiumInfoTest, WithoutTheMainBrowserTheUserIsToldToStartAgainAndTheProgramEnds) {
    EXPECT_TRUE(host.ShowRestartMessage(page.get()));
    EXPECT_TRUE(calls.calls.isEmpty());
    EXPECT_FALSE(host.ShowRestartMessage(nullptr));
    EXPECT_THAT(calls.calls,
                ElementsAre("Terminate 제플로 메신저 | 문제가 발생하였습니다. 프로그램을 다시 "
                            "실행해주세요."));
}

TEST_F(ChromiumInfoTest, AMissingFunctionAndADeadRendererLogOut) {
    server.page("/nemrix/login",
                "<html><body><script>console.warn('deprecated: x is not defined');"
                "pcFuncMissing();</script></body></html>");
    MyInfo.LoginState = lsLoginCheck;  // the log-in page itself then does nothing
    LoadExpectingCalls("/nemrix/login", 1);
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0"));

    // A renderer that dies again after each reload logs out each time and nothing else (no
    // root: the reloads themselves are not routed).
    ProductUrlInfo.NemrixRoot.clear();
    server.page("/again", "<html><body>again</body></html>");
    for (int round = 1; round <= 3; ++round) {
        if (round > 1) {
            ASSERT_EQ(LoadAndWait(*page, server.url("/again")), true);
        }
        page->triggerAction(QWebEnginePage::NoWebAction);
        ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return calls.calls.size() >= 1 + round; })) << round;
    }
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0", "StopLoginAction 0 0",
                                         "StopLoginAction 0 0", "StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, AMissingFunctionOutsideTheApplicationDoesNotLogOut) {
    MyInfo.LoginState = lsLoginCheck;  // the log-in page itself then does nothing
    // Says when its error is out, to its parent or to itself.
    server.page("/nemrix/missing.html",
                "<html><body><script>pcFuncMissing();</script>"
                "<script>parent.postMessage('done', '*');</script></body></html>");
    server.page("/nemrix/login",
                "<html><body><script>window.done = 0;"
                "addEventListener('message', function () { ++window.done; });"
                "</script></body></html>");
    QUrl foreign = server.url("/nemrix/missing.html");
    foreign.setHost("localhost");
    ASSERT_EQ(LoadAndWait(*page, server.url("/nemrix/login")), true);
    RunScript(*page, QStringLiteral("var f = document.createElement('iframe'); f.src = %1;"
                                    "document.body.appendChild(f); true")
                         .arg(JsString(foreign.toString())));
    ASSERT_TRUE(WaitFor([&] { return RunScript(*page, "window.done").toInt() == 1; }));
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(calls.calls.isEmpty()) << calls.calls.join(", ").toStdString();

    // A foreign page shown as the main page: its load alone stops the log-in, its script
    // adds nothing.
    ASSERT_EQ(LoadAndWait(*page, foreign), true);
    ASSERT_TRUE(WaitFor([&] { return RunScript(*page, "1").toInt() == 1; }));
    WaitFor([] { return false; }, 500);
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, APageThatFloodsTheConsoleStillReachesTheLogOutRule) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login",
                "<html><body><script>for (var i = 0; i < 20000; ++i) console.log('line ' + i);"
                "setTimeout(function () { pcFuncMissing(); }, 0);</script></body></html>");
    LoadExpectingCalls("/nemrix/login", 1);
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
