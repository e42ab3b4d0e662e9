/*
 * Applies the tray menu's visibility rules to the menu of a real main window and looks entries up
 * by object name, so the rules and the names the window gives its actions are tested together.
 */
#include "uTrayMenuView.h"

#include "uMainFrm.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// A name that matches no action fails the test as well as returning false. Without that, a renamed
// entry would satisfy the EXPECT_FALSE checks.
bool Visible(QMenu* menu, const char* name) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name)) {
            return action->isVisible();
        }
    }
    ADD_FAILURE() << "no entry " << name;
    return false;
}

TEST(TrayMenuView, TheMainWindowsTrayMenuFollowsTheRules) {
    TFrmNemrix window;
    QMenu* menu = window.PopupMenuTrayIcon;

    ApplyTrayMenuVisibility(menu, TrayMenuVisibility({true, true, false, false}));
    for (const char* name : {"MuiOpen", "MuiLock", "MuiLogout", "MuiLine1", "MuiSetting",
                             "MuiAbout", "MuiMyProfile", "MuiExit"}) {
        EXPECT_TRUE(Visible(menu, name)) << name;
    }
    for (const char* name :
         {"MuiRefresh", "MuiLockSimple", "MuiGoAdmin", "MuiGoAdmin_Filebox", "MuiGoWeb",
          "MuiGoHelp", "MuiGoNotice", "MuiGoFaq", "MuiGoQna", "MuiLine2", "MuiShortcutKey"}) {
        EXPECT_FALSE(Visible(menu, name)) << name;
    }

    // Applied to the same menu again, so entries the first call left visible must now be hidden.
    ApplyTrayMenuVisibility(menu, TrayMenuVisibility({true, true, true, false}));
    for (const char* name : {"MuiLock", "MuiSetting", "MuiAbout", "MuiMyProfile"}) {
        EXPECT_FALSE(Visible(menu, name)) << name;
    }
    EXPECT_TRUE(Visible(menu, "MuiLogout"));
}

}  // namespace
