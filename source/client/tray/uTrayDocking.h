#pragma once
// Whether the tray icon sits on a notification area of the desktop, which may come after the
// client, go away and come back. The toolkit binds its icon to the kind of area there is when
// the icon is made (a status-notifier host when there is one, else the X11 tray), so the icon is
// made only once an area is there, and counts as docked while an area of that kind is there.
// The close button hides the main window only while the icon is docked, else it minimises it.

enum class TTrayHostKind { None, StatusNotifier, XEmbed };

enum class TTrayDockStep {
    None,
    Add,       // make the icon and show it
    AddAgain,  // its area came back: the icon is added again
};

class TTrayDocking {
public:
    // The client wants its icon shown (the first status icon).
    TTrayDockStep IconWanted();
    // The desktop's areas now.
    TTrayDockStep HostsChanged(bool statusNotifier, bool xembed);

    bool Docked() const { return HostOf(FKind); }
    TTrayHostKind Kind() const { return FKind; }

private:
    bool HostOf(TTrayHostKind kind) const;
    TTrayDockStep AddWhenPossible();

    bool FWanted = false;
    bool FStatusNotifier = false;
    bool FXEmbed = false;
    TTrayHostKind FKind = TTrayHostKind::None;  // the kind the icon was made for
};
