/*
 * Checks which tray menu entries show for a given client state. TrayMenuVisibility gets four flags
 * and returns one flag per entry; the table varies the last three with the first held true, and
 * the second test clears the first.
 */
#include "uTrayMenuRules.h"

#include <gtest/gtest.h>

namespace {

TEST(TrayMenuRules, EntriesFollowLogOnLockAndModalState) {
    struct Case {
        bool LoggedOn, Locked, Modal;
        bool Lock, Logout, Settings, MyProfile;
    };
    // The rows follow simple rules: log-out needs only a log-on, settings need neither lock nor
    // modal state, and lock and my profile need both conditions. A locked client that is logged on
    // thus keeps log-out alone of these four.
    const Case cases[] = {
        // logged on, locked, modal -> lock, log-out, settings/about, my profile
        {false, false, false, false, false, true, false},
        {true, false, false, true, true, true, true},
        {true, true, false, false, true, false, false},
        {true, false, true, false, true, false, false},
        {true, true, true, false, true, false, false},
        {false, true, false, false, false, false, false},
        {false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        const TTrayMenuVisibility v = TrayMenuVisibility({true, c.LoggedOn, c.Locked, c.Modal});
        // Names the row in a failure: "101" is logged on, not locked, modal.
        const std::string where =
            std::to_string(c.LoggedOn) + std::to_string(c.Locked) + std::to_string(c.Modal);
        EXPECT_TRUE(v.Open) << where;
        EXPECT_TRUE(v.FirstSeparator) << where;
        EXPECT_EQ(v.Lock, c.Lock) << where;
        EXPECT_EQ(v.Logout, c.Logout) << where;
        EXPECT_EQ(v.Settings, c.Settings) << where;
        EXPECT_EQ(v.About, c.Settings) << where;
        EXPECT_EQ(v.MyProfile, c.MyProfile) << where;
        EXPECT_EQ(v.ShortcutKeysEnabled, c.LoggedOn) << where;
        // These entries stay hidden in all the rows, whatever the state.
        EXPECT_FALSE(v.Refresh || v.TemporaryLock || v.WebEntries || v.SecondSeparator ||
                     v.ShortcutKeys)
            << where;
    }
}

TEST(TrayMenuRules, TheFirstSeparatorNeedsOpenOrLogout) {
    EXPECT_FALSE(TrayMenuVisibility({false, false, false, false}).FirstSeparator);
    // Open is hidden here, so it is the log-out entry, shown by the log-on, that brings the
    // separator.
    EXPECT_TRUE(TrayMenuVisibility({false, true, false, false}).FirstSeparator);
    EXPECT_FALSE(TrayMenuVisibility({false, true, false, false}).Open);
}

}  // namespace
