// The pages' dialogs: boxes for the known browsers, nothing for others, and the unload question
// of a popup told to the main page.

#include "ChromiumInfoFixture.h"

#include <QApplication>
#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

TEST_F(ChromiumInfoTest, DialogsOfKnownBrowsersBecomeBoxesAndOthersShowNothing) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login", "<html><body>d</body></html>");
    LoadExpectingCalls("/nemrix/login", 0);
    WaitFor([&] { return page->url().path() == "/nemrix/login"; });
    EXPECT_EQ(RunScript(*page, "alert('a'); confirm('c')").toBool(), true);
    EXPECT_EQ(RunScript(*page, "prompt('p', 'v')").isNull(), true);
    EXPECT_THAT(calls.calls,
                ElementsAre("Box 제플로 메신저 | a", "RefreshZOrder", "Confirm 제플로 메신저 | c",
                            "RefreshZOrder", "Box 제플로 메신저 | p", "RefreshZOrder"));
    calls.calls.clear();
    page->setRole(TBrowserRole::Popup, 0);
    EXPECT_EQ(RunScript(*page, "confirm('c')").toBool(), false);
    EXPECT_TRUE(calls.calls.isEmpty());
}

// The engine asks its unload question only after a real user gesture, which offscreen input
// does not give; the page is asked the question as the engine asks it.
class UnloadAskingPage : public WebPage {
public:
    using WebPage::WebPage;
    bool AskUnload() {
        return javaScriptConfirm(
            url(), QCoreApplication::translate("QWebEnginePage",
                                               "Are you sure you want to leave this page? Changes "
                                               "that you made may not be saved."));
    }
};

TEST_F(ChromiumInfoTest, APopupThatAsksBeforeUnloadTellsTheMainPageTheAnswer) {
    UnloadAskingPage popup(&profile);
    popup.setEventHost(&host);
    popup.setRole(TBrowserRole::Popup, 10);
    popup.setDirectName("chat:1\"2");
    calls.confirmAnswer = false;
    EXPECT_FALSE(popup.AskUnload());
    calls.confirmAnswer = true;
    EXPECT_TRUE(popup.AskUnload());
    ASSERT_EQ(calls.calls.size(), 4);
    EXPECT_TRUE(
        calls.calls[0].startsWith("Confirm 제플로 메신저 | Are you sure you want to leave"));
    EXPECT_EQ(calls.calls[1], "Script window.onBeforeUnloadDialog(false,\"chat:1\\\"2\");");
    EXPECT_EQ(calls.calls[3], "Script window.onBeforeUnloadDialog(true,\"chat:1\\\"2\");");

    // An ordinary confirm of the popup is no unload question; its own window comes up after
    // the box, not the main window.
    calls.calls.clear();
    server.page("/popup", "<html><body>p</body></html>");
    popup.load(server.url("/popup"));
    ASSERT_TRUE(WaitFor([&] { return popup.url().path() == "/popup"; }));
    EXPECT_TRUE(RunScript(popup, "confirm('stay?')").toBool());
    EXPECT_THAT(calls.calls, ElementsAre("Confirm 제플로 메신저 | stay?"));
    // The bottom panel's page lives in the main window.
    calls.calls.clear();
    popup.setRole(TBrowserRole::Popup, 61);
    EXPECT_TRUE(RunScript(popup, "confirm('stay?')").toBool());
    EXPECT_THAT(calls.calls, ElementsAre("Confirm 제플로 메신저 | stay?", "RefreshZOrder"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
