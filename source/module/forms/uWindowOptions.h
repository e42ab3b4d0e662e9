#pragma once
// What a client window is, fixed before it is built: skin, ownership, showing, placement and
// the optional caption buttons. Given whole to the window's constructor.

#include <QString>

struct WindowOptions {
    // The skin and the names the window is known by.
    bool Skinned = true;
    QString FormKeyName;  // window kind: "app-main", "app-about", "chat", ...
    QString DirectName;   // kind, or kind ":" id; the page addresses the window by it
    QString TargetName;
    // The class the window stands for where its own class serves several (the web views); empty:
    // its own class. Known before the window is built, so the settings it reads while it is
    // being built find their older names.
    QString FormClassName;
    int WindowKind = 0;  // popup kind number; 0 for native windows
    bool OnlyBorder = false;
    bool BorderSwitchable = false;
    bool Sizeable = true;
    bool FixedSize = false;  // never resized or maximised
    bool ShowMinimize = true;
    bool ShowMaximize = true;
    bool ShowStayOnTopButton = false;
    bool ShowMainMenuButton = false;
    bool ShowTransparencyGrip = false;
    bool KeyPreview = false;  // Escape closes the window

    // Ownership, showing and placement.
    bool DesktopOwned = false;
    bool Activate = true;
    bool OwnerModal = false;  // the owner is disabled while this window is open
    bool Minimized = false;   // shown minimised, without activation
    bool KeepPosition = false;
    bool PlaceWindow = true;
    bool Cascade = false;
    bool Registered = true;  // listed in the registry of open windows
    int Width = 0, Height = 0;
    int MinWidth = 0, MinHeight = 0;
    QString Caption;
    QString ColorScheme;  // only windows of kind "postit" keep their own
    QString IconKey;
};
