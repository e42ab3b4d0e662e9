/*
 * Derives the visible tray entries from the client's state alone; fields not set here keep their
 * false defaults and stay hidden.
 */
#include "uTrayMenuRules.h"

TTrayMenuVisibility TrayMenuVisibility(const TTrayMenuState& state) {
    TTrayMenuVisibility v;
    const bool free = !state.Locked && !state.Modal;
    v.Open = state.MenuTagIsZero;
    // Refresh stays as it was, and it starts hidden.
    v.Refresh = false;
    v.Lock = state.LoggedOn && free;
    // Not tied to free, so it also shows while locked or modal.
    v.Logout = state.LoggedOn;
    v.FirstSeparator = v.Open || v.Logout;
    v.Settings = free;
    v.About = free;
    v.MyProfile = state.LoggedOn && free;
    v.ShortcutKeysEnabled = state.LoggedOn;
    return v;
}
