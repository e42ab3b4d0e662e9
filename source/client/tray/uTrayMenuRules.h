#pragma once
// Which entries of the tray menu are visible for the client's state when the menu opens.

struct TTrayMenuState {
    bool MenuTagIsZero = true;  // the menu was opened from the tray
    bool LoggedOn = false;
    bool Locked = false;  // the application lock
    bool Modal = false;   // a modal lock of code in this process
};

struct TTrayMenuVisibility {
    bool Open = false;
    bool Refresh = false;
    bool Lock = false;
    bool TemporaryLock = false;
    bool Logout = false;
    bool FirstSeparator = false;
    bool Settings = false;
    bool About = false;
    bool MyProfile = false;
    // Administrator, file box administrator, web version, help, notices, FAQ and questions are
    // never shown, and so is the separator before them.
    bool WebEntries = false;
    bool SecondSeparator = false;
    bool ShortcutKeys = false;
    bool ShortcutKeysEnabled = false;
};

TTrayMenuVisibility TrayMenuVisibility(const TTrayMenuState& state);
