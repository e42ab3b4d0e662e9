/*
 * Checks two focus decisions: whether gaining focus is reported, and whether a request to take
 * focus is cancelled or passed on to the web view window.
 */
#include "FocusRule.h"

#include <gtest/gtest.h>

namespace {

TEST(FocusRule, GotFocusReachesOrdinaryPopupsOnlyWhileLoggedOn) {
    // Login state 5 counts as logged on; 4, one step earlier, does not yet.
    EXPECT_TRUE(ShouldReportGotFocus(TBrowserRole::Popup, 10, 5));
    EXPECT_FALSE(ShouldReportGotFocus(TBrowserRole::Popup, 10, 4));
    for (const int kind : {0, 22, 23, 61}) {
        EXPECT_FALSE(ShouldReportGotFocus(TBrowserRole::Popup, kind, 5)) << kind;
    }
    EXPECT_FALSE(ShouldReportGotFocus(TBrowserRole::Main, 0, 5));
}

TEST(FocusRule, SetFocusIsRefusedToNavigationAlarmsAndAnUnfinishedMainWindow) {
    using S = TFocusSource;
    struct Case {
        TBrowserRole role;
        int kind;
        S source;
        bool initialised;
        bool cancel;
        bool notify;
    };
    // Navigation may not pull focus to a popup of kind 10 but may to the initialised main window.
    // Before initialisation the main window refuses even a system request. Kind 61 accepts focus
    // without a notice, while kinds 0, 22 and 23 refuse it.
    const Case cases[] = {
        {TBrowserRole::Main, 0, S::System, false, true, false},
        {TBrowserRole::Main, 0, S::Navigation, true, false, false},
        {TBrowserRole::Popup, 10, S::Navigation, true, true, false},
        {TBrowserRole::Popup, 10, S::System, true, false, true},
        {TBrowserRole::Popup, 61, S::System, true, false, false},
        {TBrowserRole::Popup, 22, S::System, true, true, false},
        {TBrowserRole::Popup, 23, S::System, true, true, false},
        {TBrowserRole::Popup, 0, S::System, true, true, false},
        {TBrowserRole::Other, 0, S::Navigation, false, false, false},
    };
    for (const Case& c : cases) {
        const TSetFocusDecision decision = DecideSetFocus(c.role, c.kind, c.source, c.initialised);
        EXPECT_EQ(decision.Cancel, c.cancel) << c.kind;
        EXPECT_EQ(decision.NotifyWebViewWindow, c.notify) << c.kind;
    }
}

}  // namespace
