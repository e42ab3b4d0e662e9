/*
 * Checks how the name of a popup is parsed and what is then decided about it, with no browser or
 * window involved. Parse turns a name into a TPopupChromiumInfo, and the tests either read its
 * fields or hand it on to DecideBeforePopup and OpensMinimized. What the name cannot tell, such as
 * the opener, the notification settings, the cursor and the stored size, comes in through a
 * TPopupRequest or plain numbers. A name that does not have the right form ends as kind 0, which
 * the decision treats as an ordinary address to open outside.
 */
#include "uPopupChromiumInfo.h"

#include <gtest/gtest.h>

namespace {

// Puts the prefix in front, so tests write the name as a page would. The info starts from its
// defaults, and a failed parse is recognised by Kind 0.
TPopupChromiumInfo Parse(const QString& target) {
    TPopupChromiumInfo info;
    ParsePopupChromiumInfo(QStringLiteral("Zephlor@") + target, info);
    return info;
}

}  // namespace

// The parts between the @ signs are, in order, the direct name, three flags, four sizes, the
// owner's handle, the caption, the colour and the icon key; anything after that is dropped.
// TargetName keeps the first three parts. The "i" in the second flag is what turns Activate off.
TEST(PopupName, TheExampleTalkIsParsedWhole) {
    const TPopupChromiumInfo info =
        Parse("chat:1234@0:i:0@384:562:250:300@77@Talk@#112233@key@ignored");
    EXPECT_EQ(info.Kind, 10);
    EXPECT_EQ(info.KindName, "chat");
    EXPECT_EQ(info.DirectName, "chat:1234");
    EXPECT_EQ(info.TargetName, "chat:1234@0:i:0@384:562:250:300");
    EXPECT_EQ(info.FormClass, "TFrmChat");
    EXPECT_FALSE(info.Activate);
    EXPECT_FALSE(info.OwnerModal);
    EXPECT_TRUE(info.DesktopOwned);
    EXPECT_TRUE(info.KeepPosition && info.ShowStayOnTopButton && info.ShowTransparencyGrip);
    EXPECT_TRUE(info.Cascade);
    EXPECT_EQ(QRect(0, 0, info.Width, info.Height), QRect(0, 0, 384, 562));
    EXPECT_EQ(QSize(info.MinWidth, info.MinHeight), QSize(250, 300));
    EXPECT_EQ(info.OwnerHandle, 77);
    EXPECT_EQ(info.Caption, "Talk");
    EXPECT_EQ(info.ColorScheme, "#112233");
    EXPECT_EQ(info.IconKey, "key");
}

TEST(PopupName, InvalidNamesAreKindZero) {
    struct Case {
        const char* target;
        quint8 kind;
    };
    // The form is strict about the number of flags and sizes and about the spelling and case of
    // the kind, but the id after the colon may be missing, as in "listDevice".
    const Case cases[] = {
        {"chat:1@m:0:0@400:600:0:0", 10},
        {"chat:1@m:0@400:600:0:0", 0},  // two flag fields
        {"chat:1@0:0:0@400:600:0", 0},  // three sizes
        {"chat:1@0:0:0", 0},
        {"Chat:1@0:0:0@1:1:1:1", 0},  // kind names are exact
        {"listDevice@0:0:0@1:1:1:1", 27},
        {"listdevice@0:0:0@1:1:1:1", 0},
        {"Zephlor@chat:1@0:0:0@400:600:0:0", 0},  // the page wrote the prefix itself
        {"@@@", 0},
        {"", 0},
        {"mainbottom@0:0:0@0:0:0:0", 61},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.target).Kind, c.kind) << c.target;
    }
    // An unknown kind still leaves its name readable, although Kind is 0.
    EXPECT_EQ(Parse("nokind:1@0:0:0@1:1:1:1").KindName, "nokind");
    // 500 separators give nothing but empty parts, which must end as an ordinary refusal.
    EXPECT_EQ(Parse(QString(500, u'@')).Kind, 0);
}

// An unreadable value costs only its own field, and the name stays valid. "x" is not "i", so the
// window still activates; "wide" and "tall" become 500 each; "no" and the handle "abc" become 0.
TEST(PopupName, FlagsAndSizesFallBackOneByOne) {
    const TPopupChromiumInfo info = Parse("chat:1@m:x:min@wide:tall:no:0@abc");
    EXPECT_TRUE(info.OwnerModal);
    EXPECT_FALSE(info.DesktopOwned);
    EXPECT_TRUE(info.Activate);
    EXPECT_TRUE(info.Minimized);
    EXPECT_EQ(QSize(info.Width, info.Height), QSize(500, 500));
    EXPECT_EQ(info.MinWidth, 0);
    EXPECT_EQ(info.OwnerHandle, 0);
    // Some properties come from the kind: an alarm does not activate even though its flags are all
    // 0.
    EXPECT_FALSE(Parse("alarm@0:0:0@1:1:1:1").Activate);
    EXPECT_FALSE(Parse("contextmenu@0:0:0@1:1:1:1").Skinned);
    EXPECT_FALSE(Parse("contextmenu@0:0:0@1:1:1:1").PlaceWindow);
}

// A page can write any number, so each side is brought into the range from 0 to MaxPopupSide. The
// values near the ends of the int range would overflow in later arithmetic if they were let
// through.
TEST(PopupName, SizesFromThePageAreBounded) {
    const TPopupChromiumInfo huge = Parse("chat:1@0:0:0@2147483647:99999:2147483600:-5");
    EXPECT_EQ(QSize(huge.Width, huge.Height), QSize(MaxPopupSide, MaxPopupSide));
    EXPECT_EQ(QSize(huge.MinWidth, huge.MinHeight), QSize(MaxPopupSide, 0));
    const TPopupChromiumInfo negative = Parse("chat:1@0:0:0@-400:-1:-2147483648:0");
    EXPECT_EQ(QSize(negative.Width, negative.Height), QSize(0, 0));
    EXPECT_EQ(negative.MinWidth, 0);
}

TEST(PopupDecision, FollowsTheBeforePopupRules) {
    struct Case {
        const char* name;
        const char* target;
        TPopupRequest request;
        TPopupAction action;
    };
    // The requests are copies that differ in a field or two, so a row's result can be traced to
    // that difference.
    TPopupRequest main;
    main.OpenerIsApplication = true;
    TPopupRequest subFrame = main;
    subFrame.FromSubFrame = true;
    TPopupRequest foreign;  // a page of another origin shown in the main browser
    // Sound-only notices and a known cursor would let an alarm sound and a menu through for the
    // application's page, so the refusals of the foreign page rest on its origin alone.
    foreign.NotifyType = 0;
    foreign.Cursor = QPoint(10, 20);
    TPopupRequest notifyOff = main;
    notifyOff.UseNotify = false;
    TPopupRequest soundOnly = main;
    soundOnly.NotifyType = 0;
    TPopupRequest oddNotify = main;
    oddNotify.NotifyType = 3;
    TPopupRequest cursor = main;
    cursor.Cursor = QPoint(10, 20);
    // Copied from the request with a cursor, so the menu is refused because its opener is not
    // registered, not because the cursor is missing.
    TPopupRequest unregisteredPopup = cursor;
    unregisteredPopup.FromMainBrowser = false;
    unregisteredPopup.OpenerKind = 10;
    TPopupRequest registeredPopup = unregisteredPopup;
    registeredPopup.OpenerRegistered = true;
    // The order of the rules shows in the rows: a foreign page may send an address outside but
    // gets no product window, and the notification settings apply to "alarm" but not to
    // "alarmnotice".
    const Case cases[] = {
        {"a talk", "chat:1@0:0:0@400:600:0:0", main, TPopupAction::OpenWindow},
        {"from a sub-frame", "chat:1@0:0:0@400:600:0:0", subFrame, TPopupAction::Refuse},
        {"no popup name", "_blank", main, TPopupAction::OpenOutside},
        {"a foreign page's address", "_blank", foreign, TPopupAction::OpenOutside},
        {"a foreign page's product window", "changepwd@0:0:0@400:600:0:0", foreign,
         TPopupAction::Refuse},
        {"a foreign page's alarm sound", "alarm@0:0:0@250:88:0:0", foreign, TPopupAction::Refuse},
        {"a foreign page's menu", "contextmenu@0:0:0@100:100:0:0", foreign, TPopupAction::Refuse},
        {"alarm, notices off", "alarm@0:0:0@250:88:0:0", notifyOff, TPopupAction::Refuse},
        {"alarm, sound only", "alarm@0:0:0@250:88:0:0", soundOnly, TPopupAction::PlaySound},
        {"alarm, odd type", "alarm@0:0:0@250:88:0:0", oddNotify, TPopupAction::Refuse},
        {"alarm notice ignores the settings", "alarmnotice@0:0:0@250:88:0:0", notifyOff,
         TPopupAction::OpenWindow},
        {"menu without cursor", "contextmenu@0:0:0@100:100:0:0", main, TPopupAction::Refuse},
        {"menu of the main page", "contextmenu@0:0:0@100:100:0:0", cursor,
         TPopupAction::OpenWindow},
        {"menu of an unknown popup", "contextmenu@0:0:0@100:100:0:0", unregisteredPopup,
         TPopupAction::Refuse},
        {"menu of a known popup", "contextmenu@0:0:0@100:100:0:0", registeredPopup,
         TPopupAction::OpenWindow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideBeforePopup(Parse(c.target), c.request).Action, c.action) << c.name;
    }
}

TEST(PopupDecision, KeptWindowsTakeTheirStoredSize) {
    TPopupRequest request;
    request.OpenerIsApplication = true;
    // -1 by -1 is not a size but the mark of a maximised window, so the work area of the opener's
    // screen is used instead.
    request.SavedSize = QSize(-1, -1);  // stored maximised
    request.OpenerWorkArea = QSize(1920, 1040);
    const TPopupDecision maximised = DecideBeforePopup(Parse("chat:1@0:0:0@400:600:0:0"), request);
    EXPECT_EQ(QSize(maximised.Width, maximised.Height), QSize(1920, 1040));
    request.SavedSize = QSize(700, 800);
    const TPopupDecision stored = DecideBeforePopup(Parse("chat:1@0:0:0@400:600:0:0"), request);
    EXPECT_EQ(QSize(stored.Width, stored.Height), QSize(700, 800));
    // The request still holds 700 by 800, but the kind "popup" does not keep its size and opens
    // with the 400 by 600 of its name.
    const TPopupDecision plain = DecideBeforePopup(Parse("popup@0:0:0@400:600:0:0"), request);
    EXPECT_EQ(QSize(plain.Width, plain.Height), QSize(400, 600));
}

// The three numbers are settings for different kinds of window. A talk looks at the first and
// wants exactly 1, so 2 fails even with both others at 1, while "viewmemo" goes by the last.
// Without the "i" flag the setting has no effect.
TEST(PopupDecision, InactiveViewsOpenMinimisedWhenTheUserChoseTheTaskbar) {
    EXPECT_TRUE(OpensMinimized(Parse("chat:1@0:i:0@1:1:1:1"), 1, 0, 0));
    EXPECT_FALSE(OpensMinimized(Parse("chat:1@0:0:0@1:1:1:1"), 1, 0, 0));
    EXPECT_FALSE(OpensMinimized(Parse("chat:1@0:i:0@1:1:1:1"), 2, 1, 1));
    EXPECT_TRUE(OpensMinimized(Parse("viewmemo:1@0:i:0@1:1:1:1"), 0, 0, 1));
}

// At (700, 500) a menu of 200 by 150 would end at (900, 650), past the owner's 800 by 600, so it
// is moved back by its own size to (500, 350). With an empty owner nothing fits, so both
// directions flip and the position may turn negative.
TEST(PopupDecision, AContextMenuOpensLeftOrUpWhereItWouldLeaveItsOwner) {
    const QRect owner(0, 0, 800, 600);
    EXPECT_EQ(ContextMenuPosition({100, 100}, {200, 150}, owner), QPoint(100, 100));
    EXPECT_EQ(ContextMenuPosition({700, 500}, {200, 150}, owner), QPoint(500, 350));
    EXPECT_EQ(ContextMenuPosition({100, 100}, {200, 150}, QRect()), QPoint(-100, -50));
}
