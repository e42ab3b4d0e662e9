// The settings window's rules without a window: stored values (also bad ones) into controls,
// controls back into MyInfo, and what is shown and enabled for the user's state.

#include "uSettingRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Feeds hand-made TMyInfo and TSettingContext values to the rule functions and checks what comes
// back. Settings travel from TMyInfo through LoadSettingValues into a TSettingValues keyed by
// control name, are edited there as a user would edit the window, and return through
// StoreSettingValues. The rules for visible tabs, enabled controls and the browser list are
// checked on their own. This helper supplies the logged-on context that the load and store tests
// start from.
TSettingContext LoggedOn() {
    TSettingContext context;
    context.LoggedOn = true;
    return context;
}

TEST(SettingRules, StoredValuesSelectTheirEntryOrASensibleOne) {
    struct Case {
        const char* what;
        // Runs on default settings and a logged-on context, so a row states just what differs from
        // them, including a user who is logged out.
        std::function<void(TMyInfo&, TSettingContext&)> arrange;
        const char* control;
        // Index expected in the combo box; -1 means that no entry is selected.
        int selection;
    };
    // Values without an entry do not share one rule: a zoom of 130 or a duration of -4 gives -1,
    // an idle time of 15 gives 0 (off), TalkViewPopup 7 gives 1 and NotifyType 9 gives 2. An index
    // is not the value itself either: 10 seconds sit at index 8.
    const Case cases[] = {
        {"zoom in the list", [](TMyInfo& m, auto&) { m.ZoomLevel = 125; }, "CbZoom", 2},
        {"zoom not in the list", [](TMyInfo& m, auto&) { m.ZoomLevel = 130; }, "CbZoom", -1},
        {"duration 0 is 계속", [](TMyInfo& m, auto&) { m.NotifyPopupTime = 0; },
         "CbNotifyPopupTime", 0},
        {"duration 10", [](TMyInfo& m, auto&) { m.NotifyPopupTime = 10; }, "CbNotifyPopupTime", 8},
        {"negative duration", [](TMyInfo& m, auto&) { m.NotifyPopupTime = -4; },
         "CbNotifyPopupTime", -1},
        {"idle 20", [](TMyInfo& m, auto&) { m.AutoLockIdleTime = 20; }, "CbLockIdle", 11},
        {"idle 15 is off", [](TMyInfo& m, auto&) { m.NotifyMobileIdleTime = 15; }, "CbAwayIdle", 0},
        {"index 7 of three", [](TMyInfo& m, auto&) { m.TalkViewPopup = 7; }, "CbTalkView", 1},
        {"kind beyond the list", [](TMyInfo& m, auto&) { m.NotifyType = 9; }, "CbNotifyType", 2},
        {"memo action without memos",
         [](TMyInfo& m, TSettingContext& c) {
             // Action 2 needs memos; without them the box falls back to entry 0 instead of
             // pointing past its list.
             m.UserDbclickAction = 2;
             c.MemoUse = false;
         },
         "CbUserDbclick", 0},
        {"memo action with memos",
         [](TMyInfo& m, TSettingContext& c) {
             m.UserDbclickAction = 2;
             c.MemoUse = true;
         },
         "CbUserDbclick", 2},
        {"double-click action while logged out",
         [](TMyInfo& m, TSettingContext& c) {
             // Action 1 does not depend on memos, so the 0 expected here comes from the logged-out
             // state.
             m.UserDbclickAction = 1;
             c.LoggedOn = false;
         },
         "CbUserDbclick", 0},
        {"Edge chosen, none installed", [](TMyInfo& m, auto&) { m.OpenBrowser = "Edge"; },
         "CbBrowser", 0},
        {"Edge chosen and installed",
         [](TMyInfo& m, TSettingContext& c) {
             m.OpenBrowser = "Edge";
             // Both browsers are installed so that the order counts: entry 0 is the default
             // browser, Edge follows at 1 and Chrome comes after it.
             c.EdgeInstalled = c.ChromeInstalled = true;
         },
         "CbBrowser", 1},
        {"the default browser chosen by name",
         [](TMyInfo& m, TSettingContext& c) {
             m.OpenBrowser = "Chrome";
             // Chrome also has an entry of its own at index 1 here, yet a stored name equal to the
             // default browser selects entry 0.
             c.DefaultBrowser = "Chrome";
             c.ChromeInstalled = true;
         },
         "CbBrowser", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMyInfo my;
        TSettingContext context = LoggedOn();
        c.arrange(my, context);
        EXPECT_EQ(LoadSettingValues(my, context).Combo(QLatin1String(c.control)), c.selection);
    }
}

TEST(SettingRules, ConfirmWritesEachControlIntoItsSetting) {
    struct Case {
        const char* what;
        // Applied after loading, because loading fills the controls anew; each row stands for one
        // action on a filled window.
        std::function<void(TSettingValues&)> change;
        std::function<bool(const TMyInfo&)> holds;
    };
    // Storing turns an index back into a value: duration entry 2 becomes 4 seconds and idle entry
    // 11 becomes 20 minutes. The zoom row picks entry 3 and still expects 100, because storing
    // leaves ZoomLevel alone.
    const Case cases[] = {
        {"duration 4 s", [](auto& v) { v.Combos["CbNotifyPopupTime"] = 2; },
         [](const TMyInfo& m) { return m.NotifyPopupTime == 4; }},
        {"away after 20 min", [](auto& v) { v.Combos["CbAwayIdle"] = 11; },
         [](const TMyInfo& m) { return m.NotifyMobileIdleTime == 20; }},
        {"lock off", [](auto& v) { v.Combos["CbLockIdle"] = 0; },
         [](const TMyInfo& m) { return m.AutoLockIdleTime == 0; }},
        {"notes only in the taskbar", [](auto& v) { v.Combos["CbNoteView"] = 1; },
         [](const TMyInfo& m) { return m.NoteViewPopup == 1; }},
        {"close button ends", [](auto& v) { v.Checks["ChkTerminateOnClose"] = true; },
         [](const TMyInfo& m) { return m.TerminateOnCloseButton; }},
        {"hot key off", [](auto& v) { v.Checks["ChkHotkeyOpen"] = false; },
         [](const TMyInfo& m) { return !m.HK_AppOpen && m.HK_AppLock; }},
        {"a shown alarm off", [](auto& v) { v.Checks["ChkAlarmEx01"] = false; },
         [](const TMyInfo& m) { return !m.UseNotifyAlarmEx01; }},
        {"a hidden alarm is saved off", [](auto&) {},
         [](const TMyInfo& m) { return !m.UseNotifyAlarmEx02; }},
        {"port not a number", [](auto& v) { v.Texts["EdtProxyPort"] = "abc"; },
         [](const TMyInfo& m) { return m.ProxyServerPort == 80; }},
        {"host trimmed", [](auto& v) { v.Texts["EdtProxyHost"] = " proxy.local "; },
         [](const TMyInfo& m) { return m.ProxyServerHost == "proxy.local"; }},
        {"the zoom is not saved", [](auto& v) { v.Combos["CbZoom"] = 3; },
         [](const TMyInfo& m) { return m.ZoomLevel == 100; }},
        {"no duration keeps a valid one", [](auto& v) { v.Combos["CbNotifyPopupTime"] = -1; },
         [](const TMyInfo& m) { return m.NotifyPopupTime == 7; }},
        {"no browser entry is the default one", [](auto& v) { v.Combos["CbBrowser"] = -1; },
         [](const TMyInfo& m) { return m.OpenBrowser.isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMyInfo my;
        // 7 differs from the fallback of 5, so the row without a selected duration can tell a kept
        // value from a defaulted one.
        my.NotifyPopupTime = 7;
        // The last row needs a stored name here: its change to empty shows that index -1 is
        // written as the default browser.
        my.OpenBrowser = "Chrome";
        TSettingContext context = LoggedOn();
        // Shows the first alarm and leaves the second hidden, which is the difference between the
        // two alarm rows.
        context.AlarmUse[0] = true;
        TSettingValues values = LoadSettingValues(my, context);
        c.change(values);
        const TSettingSave save = StoreSettingValues(values, context, true, my);
        EXPECT_TRUE(save.UserValues);
        EXPECT_TRUE(c.holds(my));
    }
}

TEST(SettingRules, NoDurationWithAnInvalidStoredOneWritesTheDefault) {
    TMyInfo my;
    // -4 selects no entry and is itself invalid, so storing has neither a choice nor a usable old
    // value and writes 5. In the table above, a valid 7 is kept in the same situation.
    my.NotifyPopupTime = -4;
    const TSettingContext context = LoggedOn();
    const TSettingValues values = LoadSettingValues(my, context);
    ASSERT_EQ(values.Combo("CbNotifyPopupTime"), -1);
    StoreSettingValues(values, context, true, my);
    EXPECT_EQ(my.NotifyPopupTime, 5);
}

// Per-user values are written only when the user was logged on both when the window was filled
// and when "확인" was pressed; the common ones always.
TEST(SettingRules, PerUserValuesNeedTheUserLoggedOnThroughout) {
    struct Case {
        bool atLoad, atPress, userSaved;
    };
    for (const Case c : {Case{true, true, true}, Case{false, false, false},
                         Case{false, true, false}, Case{true, false, false}}) {
        // The flags print as digits: "1 0" is a user logged on at load and logged out at the
        // press.
        SCOPED_TRACE(std::to_string(c.atLoad) + " " + std::to_string(c.atPress));
        TMyInfo my;
        TSettingContext context;
        // The context keeps the state at load; the state at the press is passed to
        // StoreSettingValues separately, so the two can differ.
        context.LoggedOn = c.atLoad;
        TSettingValues values = LoadSettingValues(my, context);
        values.Checks["ChkUseNotify"] = false;
        values.Checks["ChkHideForm"] = true;
        const TSettingSave save = StoreSettingValues(values, context, c.atPress, my);
        EXPECT_EQ(save.UserValues, c.userSaved);
        // UseNotify starts true and its box is cleared in each row, so it turns false exactly when
        // the per-user values are written.
        EXPECT_EQ(my.UseNotify, !c.userSaved);
        EXPECT_TRUE(my.HideForm);
    }
}

TEST(SettingRules, TabsAndSectionsFollowStateAndPermissions) {
    TSettingContext out;
    TSettingVisibility v = SettingVisibility(out);
    for (int tab : {stNotify, stTalk, stNote, stMemo})
        EXPECT_FALSE(v.TabEnabled[tab]) << tab;
    for (int tab : {stBasic, stConnection, stOther})
        EXPECT_TRUE(v.TabEnabled[tab] && v.TabVisible[tab]) << tab;
    EXPECT_FALSE(v.TabVisible[stMemo]);
    EXPECT_FALSE(v.TabVisible[stWork]);
    EXPECT_FALSE(v.DeviceList || v.RemoveAuth || v.MobileFavorite || v.IdleSections);

    TSettingContext on = LoggedOn();
    on.MemoUse = true;
    // Alarms are mapped slot by slot: slot 4 must show while slot 0 stays hidden.
    on.AlarmUse[4] = true;
    on.AuthMobile = true;
    v = SettingVisibility(on);
    EXPECT_TRUE(v.TabVisible[stMemo] && v.TabEnabled[stMemo]);
    EXPECT_TRUE(v.TabVisible[stWork]);
    EXPECT_TRUE(v.Alarm[4]);
    EXPECT_FALSE(v.Alarm[0]);
    EXPECT_TRUE(v.DeviceList);
    EXPECT_FALSE(v.RemoveAuth);  // only with the PC authorisation
    EXPECT_FALSE(v.MobileFavorite);
    // The third action is the memo one, which agrees with index 2 being selectable in the load
    // test when memos are in use.
    EXPECT_EQ(v.UserDbclickCount, 3);
}

TEST(SettingRules, NotificationControlsFollowTheirBoxes) {
    TSettingValues values;
    // The talk box is ticked on purpose: ChkUseNotify must disable it whatever its own value is.
    values.Checks = {{"ChkUseNotify", false}, {"ChkTalkNewMessage", true}};
    for (const char* control : {"CbNotifyType", "CbNotifyPopupTime", "ChkMyDeptLogon",
                                "ChkTalkNewMessage", "ChkTalkPreview", "ChkAlarmEx09"})
        EXPECT_FALSE(SettingControlEnabled(control, values)) << control;
    // These two controls lie outside the notification group, so they stay enabled while
    // ChkUseNotify is off.
    EXPECT_TRUE(SettingControlEnabled("CbLockIdle", values));
    EXPECT_TRUE(SettingControlEnabled("ChkHideForm", values));

    values.Checks["ChkUseNotify"] = true;
    EXPECT_TRUE(SettingControlEnabled("ChkTalkPreview", values));
    // The preview depends on two boxes: with notifications on again, clearing the new-message box
    // is enough to disable it.
    values.Checks["ChkTalkNewMessage"] = false;
    EXPECT_FALSE(SettingControlEnabled("ChkTalkPreview", values));
}

TEST(SettingRules, TheBrowserListNamesTheDefaultAndListsTheInstalledOnes) {
    struct Case {
        const char* defaultBrowser;
        bool edge, chrome;
        QStringList texts;
    };
    // Entry 0 is the given label with the default browser's name in brackets, even when that
    // browser is not marked as installed. Edge and Chrome follow if installed, in that order.
    // "Edge" is displayed as "Microsoft Edge", and "IE" leaves the bare label.
    const Case cases[] = {
        {"Chrome", false, true, {"D (Chrome)", "Chrome"}},
        {"Chrome", false, false, {"D (Chrome)"}},
        {"Firefox", true, false, {"D (Firefox)", "Microsoft Edge"}},
        {"Edge", true, true, {"D (Microsoft Edge)", "Microsoft Edge", "Chrome"}},
        {"IE", false, false, {"D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultBrowser);
        TSettingContext context;
        context.DefaultBrowser = c.defaultBrowser;
        context.EdgeInstalled = c.edge;
        context.ChromeInstalled = c.chrome;
        QStringList texts;
        for (const TBrowserEntry& entry : BrowserEntries(context, "D"))
            texts << entry.Text;
        // The comparison includes the order, which matters because CbBrowser selects by index.
        EXPECT_EQ(texts, c.texts);
    }
}

}  // namespace
