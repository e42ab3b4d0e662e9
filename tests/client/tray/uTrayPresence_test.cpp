/*
 * Drives TTrayPresence with a recording tray and a list of collected page scripts, and checks
 * which changes reach the icon, which are only remembered and which are reported to the page. The
 * presence object and the tests share one TMyInfo: a test edits its lock, connection or mobile
 * settings between calls, and the next call must obey them. The fixture starts logged on and
 * connected, so a test only sets up what differs from that.
 */
#include "uTrayPresence.h"

#include "uProductInfo.h"
#include "uTrayStatus.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct RecordingTray : ITrayView {
    std::vector<std::pair<int, QString>> Icons;
    std::vector<TTrayBalloon> Balloons;
    void ShowIcon(int index, const QString& tip) override { Icons.emplace_back(index, tip); }
    void ShowBalloon(const TTrayBalloon& balloon) override { Balloons.push_back(balloon); }
};

// Builds the expected tooltip, the product prefix followed by the status text of the icon, so a
// test only has to name the icon index.
QString Tip(int index) {
    return QString::fromUtf16(u"제플로 메신저 - ") + TrayStatusText(index);
}

class TrayPresenceTest : public testing::Test {
protected:
    TrayPresenceTest() {
        my.LoginState = lsLoggedOn;
        my.IsSocketConnected = true;
        // With 0 as the last reported state, a report of 1 counts as a change and is sent, while
        // another 0 would be dropped as a repeat.
        my.LastNotifyMobileState = 0;  // as after the logged-on step's report
    }
    TTrayPresence& Presence() {
        // Built on first use and then kept, so the icon shown by one call is still known to the
        // next call in the same test.
        if (!presence) {
            presence.emplace(my, TTrayPresencePorts{&tray,
                                                    [this](const QString& script) {
                                                        scripts.push_back(script);
                                                        return true;
                                                    },
                                                    [](const QString&) {}});
        }
        return *presence;
    }
    void UseMobileNotices() { my.GpsMobileUse = "Y"; }

    TMyInfo my;
    RecordingTray tray;
    QStringList scripts;
    // Declared last and therefore destroyed first, because it holds a pointer to the tray and a
    // callback that writes to the script list.
    std::optional<TTrayPresence> presence;
};

// For "online" the message is split into mark and text, and the text chooses the icon: "*Busy"
// gives mark "*" and text "Busy", a word without an icon. The message "-" leaves the stored text
// and mark as they were, and so does the status "busy". "offline" clears the text but keeps the
// mark.
TEST_F(TrayPresenceTest, OwnStatusChoosesIconTextAndMark) {
    const struct {
        const char* Status;
        const char* Message;
        std::optional<int> Icon;  // none: the icon is not changed
        const char* Text;
        const char* Mark;
    } cases[] = {
        {"online", "MEET", tiMeeting, "MEET", ""},
        {"online", "*Busy", std::nullopt, "Busy", "*"},
        {"online", "*", tiOnline, "", "*"},
        {"online", "", tiOnline, "", ""},
        {"online", "AUTOAWAY", tiAutoAway, "AUTOAWAY", ""},
        {"online", "-", std::nullopt, "old", "o"},
        {"busy", "MEET", std::nullopt, "old", "o"},
        {"offline", "MEET", std::nullopt, "", "o"},
    };
    for (const auto& c : cases) {
        // Seeded again for each row, so a field that was left alone ("old", "o") can be told from
        // one that was cleared.
        my.MyStatusTextPC = "old";
        my.MyStatusMarkPC = "o";
        // Emptied so that the count below covers this row only. The rows "*" and "" both end at
        // tiOnline and still expect one call each, so an unchanged index is sent to the tray
        // again.
        tray.Icons.clear();
        Presence().SetMyStatus(c.Status, c.Message);
        const std::string where = std::string(c.Status) + " " + c.Message;
        EXPECT_EQ(my.MyStatusPC, c.Status) << where;
        EXPECT_EQ(my.MyStatusTextPC, c.Text) << where;
        EXPECT_EQ(my.MyStatusMarkPC, c.Mark) << where;
        if (c.Icon) {
            ASSERT_EQ(tray.Icons.size(), 1u) << where;
            EXPECT_EQ(tray.Icons[0].first, *c.Icon) << where;
            EXPECT_EQ(tray.Icons[0].second, Tip(*c.Icon)) << where;
        } else {
            EXPECT_TRUE(tray.Icons.empty()) << where;
        }
    }
}

TEST_F(TrayPresenceTest, OwnStatusIsIgnoredWhenNotLoggedOn) {
    my.LoginState = lsLoggedOut;
    Presence().SetMyStatus("online", "MEET");
    EXPECT_TRUE(my.MyStatusPC.isEmpty());
    EXPECT_TRUE(tray.Icons.empty());
}

TEST_F(TrayPresenceTest, ChangesWhileLockedAreRememberedAndShownAfterTheUnlock) {
    Presence().ChangeTrayIcon(0, tiOnline, false, TrayStatusText(tiOnline));
    // The flag is set before the locked icon is requested. With the flag set, asking for tiLocked
    // stores the icon on display, here tiOnline, and then shows the lock.
    my.IsAppLocked = true;
    Presence().ChangeTrayIcon(0, tiLocked, false, TrayStatusText(tiLocked));
    EXPECT_EQ(my.LockSavedTrayIcon, tiOnline);
    Presence().SetMyStatus("online", "MEET");
    Presence().SetMyStatus("online", "EAT");
    // The two icons are tiOnline and tiLocked. The two status changes made under the lock replaced
    // only the remembered icon.
    ASSERT_EQ(tray.Icons.size(), 2u);
    EXPECT_EQ(tray.Icons.back().first, tiLocked);

    // The flag has to be cleared first, since icon changes are only remembered while it is set.
    // The last status before the unlock wins, so EAT gives tiMeal and MEET is never shown.
    my.IsAppLocked = false;
    Presence().ShowSavedTrayIcon();
    EXPECT_EQ(tray.Icons.back(), std::make_pair(int(tiMeal), Tip(tiMeal)));
}

TEST_F(TrayPresenceTest, ASecondLockKeepsTheIconShownBeforeTheFirst) {
    Presence().ChangeTrayIcon(0, tiMeeting, false, TrayStatusText(tiMeeting));
    my.IsAppLocked = true;
    Presence().ChangeTrayIcon(0, tiLocked, false, TrayStatusText(tiLocked));
    Presence().ChangeTrayIcon(0, tiLocked, false, TrayStatusText(tiLocked));  // forced re-lock
    // The second lock finds tiLocked on display. Had it saved that, the unlock would bring back
    // the locked icon instead of the meeting one.
    EXPECT_EQ(my.LockSavedTrayIcon, tiMeeting);
}

TEST_F(TrayPresenceTest, ChangesOnlyRememberedWhileLockedReportNothingToTheMobile) {
    UseMobileNotices();
    my.IsAppLocked = true;
    Presence().ChangeTrayIcon(0, tiAutoAwayMobile, false, "x");
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(TrayPresenceTest, GoingIdleWithMobileNoticesReportsAwayOnceAndComingBackReportsOnline) {
    UseMobileNotices();
    // Starts above zero to show that going idle resets the caller's counter through the reference.
    int idleTag = 3;
    Presence().SetSubStatusAutoAway(true, idleTag);
    EXPECT_EQ(idleTag, 0);
    EXPECT_EQ(tray.Icons.back(), std::make_pair(int(tiAutoAwayMobile), Tip(tiAutoAwayMobile)));
    // The mobile report goes out before the request for the sub-status, and the list comparison
    // fixes that order as well as the number of scripts.
    EXPECT_EQ(scripts, QStringList({R"(window.notifyMobile("1"))",
                                    R"(window.requestSubStatusAutoAway("1"))"}));

    scripts.clear();
    Presence().SetSubStatusAutoAway(true, idleTag);  // no change: nothing
    EXPECT_TRUE(scripts.isEmpty());

    Presence().SetSubStatusAutoAway(false, idleTag);
    EXPECT_EQ(tray.Icons.back(), std::make_pair(int(tiOnline), Tip(tiOnline)));
    EXPECT_EQ(scripts, QStringList({R"(window.notifyMobile("0"))",
                                    R"(window.requestSubStatusAutoAway("0"))"}));
    EXPECT_FALSE(my.IsAutoAwayRequested);
}

TEST_F(TrayPresenceTest, GoingIdleKeepsASubStatusTheUserChose) {
    // A sub-status is already set, so going idle must change neither the icon nor the idle flag
    // and must send nothing.
    my.MyStatusTextPC = "MEET";
    int idleTag = 0;
    Presence().SetSubStatusAutoAway(true, idleTag);
    EXPECT_FALSE(my.IsIdleForMobileNotify);
    EXPECT_TRUE(tray.Icons.empty());
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(TrayPresenceTest, GoingIdleWithoutMobileNoticesShowsAutoAwayAndAsksThePageOnce) {
    int idleTag = 0;
    Presence().SetSubStatusAutoAway(true, idleTag);
    EXPECT_EQ(tray.Icons.back().first, tiAutoAway);
    EXPECT_EQ(scripts, QStringList({R"(window.requestSubStatusAutoAway("1"))"}));
    Presence().RequestSubStatusAutoAway();  // still pending: not asked again
    EXPECT_EQ(scripts.size(), 1);
}

TEST_F(TrayPresenceTest, MobileReportsAreDeduplicatedAndSkippedWhileDisconnected) {
    UseMobileNotices();
    Presence().SendToServerForNotifyMobile(true);
    Presence().SendToServerForNotifyMobile(true);
    EXPECT_EQ(scripts, QStringList({R"(window.notifyMobile("1"))"}));

    scripts.clear();
    my.IsSocketConnected = false;
    // The last reported state is 1, so this 0 would be a real change; only the missing connection
    // holds it back. Recording it anyway would make the same report look like a repeat after
    // reconnecting.
    Presence().SendToServerForNotifyMobile(false);
    Presence().RequestSubStatusOnline();
    Presence().RequestSubStatusAutoAway();
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_EQ(my.LastNotifyMobileState, 1);  // not sent, so not recorded

    // Connected again and still with a changed value, so the switched-off mobile use is the only
    // thing left that can stop the report.
    my.GpsMobileUse = "N";
    my.IsSocketConnected = true;
    Presence().SendToServerForNotifyMobile(false);
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(TrayPresenceTest, BalloonsWaitForTheIconAndAreBounded) {
    // No icon has been shown yet, so this balloon is dropped and not queued: the later count of
    // one covers only the second call.
    Presence().ShowBalloonTrayIcon("title", "text", 1, 5);
    EXPECT_TRUE(tray.Balloons.empty());
    Presence().ChangeTrayIcon(0, 300, true, QString(200, 'x'));
    // An index outside the icon range is shown as icon 0, and the 200-character tip is cut to 127.
    EXPECT_EQ(tray.Icons.back(), std::make_pair(0, QString(127, 'x')));
    Presence().ShowBalloonTrayIcon("title", "text", 7, 5);
    ASSERT_EQ(tray.Balloons.size(), 1u);
    // The kind 7 is out of range and becomes 0. The timeout is given in seconds and passed on in
    // milliseconds, so 5 becomes 5000.
    EXPECT_EQ(tray.Balloons[0].IconKind, 0);
    EXPECT_EQ(tray.Balloons[0].TimeoutMs, 5000);
}

}  // namespace
