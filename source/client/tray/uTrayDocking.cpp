/*
 * Decides when the icon is made, from the wish for it and the hosts present, whichever comes
 * first. Both paths end in AddWhenPossible, which fixes the kind once; later host changes only
 * alter whether that kind counts as docked.
 */
#include "uTrayDocking.h"

bool TTrayDocking::HostOf(TTrayHostKind kind) const {
    switch (kind) {
        case TTrayHostKind::StatusNotifier:
            return FStatusNotifier;
        case TTrayHostKind::XEmbed:
            return FXEmbed;
        case TTrayHostKind::None:
            break;
    }
    return false;
}

TTrayDockStep TTrayDocking::AddWhenPossible() {
    if (!FWanted || FKind != TTrayHostKind::None || !(FStatusNotifier || FXEmbed)) {
        return TTrayDockStep::None;
    }
    // The toolkit prefers a status-notifier host, as it does at the icon's making.
    FKind = FStatusNotifier ? TTrayHostKind::StatusNotifier : TTrayHostKind::XEmbed;
    return TTrayDockStep::Add;
}

TTrayDockStep TTrayDocking::IconWanted() {
    FWanted = true;
    return AddWhenPossible();
}

TTrayDockStep TTrayDocking::HostsChanged(bool statusNotifier, bool xembed) {
    // Read before the flags are overwritten, or a return could not be told from no change. For an
    // XEmbed icon, hosts (false, false) and then (true, false) leave it undocked; (true, true)
    // after that gives AddAgain.
    const bool wasDocked = Docked();
    FStatusNotifier = statusNotifier;
    FXEmbed = xembed;
    if (FKind == TTrayHostKind::None) {
        return AddWhenPossible();
    }
    return !wasDocked && Docked() ? TTrayDockStep::AddAgain : TTrayDockStep::None;
}
