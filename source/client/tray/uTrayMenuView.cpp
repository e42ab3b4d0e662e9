/*
 * Carries the computed visibility over to the menu by matching each action's object name against a
 * table. An action whose name is not in the table is left as it is, and a row without an action
 * has no effect, so a renamed entry silently drops out of the rules.
 */
#include "uTrayMenuView.h"

#include <QAction>
#include <QMenu>

#include <utility>

void ApplyTrayMenuVisibility(QMenu* menu, const TTrayMenuVisibility& v) {
    const std::pair<const char*, bool> entries[] = {
        {"MuiOpen", v.Open},
        {"MuiRefresh", v.Refresh},
        {"MuiLock", v.Lock},
        {"MuiLockSimple", v.TemporaryLock},
        {"MuiLogout", v.Logout},
        {"MuiLine1", v.FirstSeparator},
        {"MuiSetting", v.Settings},
        {"MuiAbout", v.About},
        {"MuiMyProfile", v.MyProfile},
        {"MuiGoAdmin", v.WebEntries},
        {"MuiGoAdmin_Filebox", v.WebEntries},
        {"MuiGoWeb", v.WebEntries},
        {"MuiGoHelp", v.WebEntries},
        {"MuiGoNotice", v.WebEntries},
        {"MuiGoFaq", v.WebEntries},
        {"MuiGoQna", v.WebEntries},
        {"MuiLine2", v.SecondSeparator},
        {"MuiShortcutKey", v.ShortcutKeys},
    };
    // Only the menu's own actions are walked, not those inside submenus.
    for (QAction* action : menu->actions()) {
        for (const auto& [name, visible] : entries) {
            if (action->objectName() == QLatin1String(name)) {
                action->setVisible(visible);
            }
        }
        // The table holds visibility only, so the enabled state is set separately.
        if (action->objectName() == QLatin1String("MuiShortcutKey")) {
            action->setEnabled(v.ShortcutKeysEnabled);
        }
    }
}
