/*
 * Plays scripted event sequences into TTrayDocking and checks its answer to each one. Want and
 * Hosts build the events, each carrying the step and docked state expected right after it. The
 * object keeps its state from event to event, so the order within a case is what is tested, and
 * the kind of area is compared once at the end.
 */
#include "uTrayDocking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Step = TTrayDockStep;

// One event: the client wanting its icon, or the desktop's areas now (status notifier, X11).
struct Event {
    // Chooses the call made: IconWanted when true, otherwise HostsChanged with the two area flags.
    // The flags are not read for a wanted event.
    bool Want;
    bool StatusNotifier, XEmbed;
    Step Expected;
    bool Docked;
};
constexpr Event Want(Step expected, bool docked) {
    return {true, false, false, expected, docked};
}
constexpr Event Hosts(bool statusNotifier, bool xembed, Step expected, bool docked) {
    return {false, statusNotifier, xembed, expected, docked};
}

TEST(TrayDocking, TheIconIsAddedWhenAnAreaComesAndAddedAgainWhenItComesBack) {
    struct Case {
        const char* Name;
        std::vector<Event> Events;
        TTrayHostKind Kind;
    };
    // Docked means the icon is placed, not merely that an area exists: an area before the icon is
    // wanted gives None and false. Once Add has been answered, a lost area gives None and its
    // return gives AddAgain. With an icon made for the status notifier, an X11 tray alone leaves
    // it undocked, and the kind stays StatusNotifier.
    const Case cases[] = {
        {"no area at all",
         {Hosts(false, false, Step::None, false), Want(Step::None, false)},
         TTrayHostKind::None},
        {"an X11 tray after the start",
         {Want(Step::None, false), Hosts(false, false, Step::None, false),
          Hosts(false, true, Step::Add, true), Hosts(false, true, Step::None, true)},
         TTrayHostKind::XEmbed},
        {"an area before the icon is wanted",
         {Hosts(true, false, Step::None, false), Want(Step::Add, true)},
         TTrayHostKind::StatusNotifier},
        {"both kinds: the status notifier, as the toolkit prefers it",
         {Want(Step::None, false), Hosts(true, true, Step::Add, true)},
         TTrayHostKind::StatusNotifier},
        {"the X11 tray goes and comes back",
         {Want(Step::None, false), Hosts(false, true, Step::Add, true),
          Hosts(false, false, Step::None, false), Hosts(false, true, Step::AddAgain, true)},
         TTrayHostKind::XEmbed},
        {"the icon stays bound to the kind it was made for",
         {Want(Step::None, false), Hosts(true, false, Step::Add, true),
          Hosts(false, true, Step::None, false), Hosts(true, true, Step::AddAgain, true)},
         TTrayHostKind::StatusNotifier},
        {"wanted again while docked",
         {Hosts(false, true, Step::None, false), Want(Step::Add, true), Want(Step::None, true)},
         TTrayHostKind::XEmbed},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no earlier icon turns an expected Add into AddAgain.
        TTrayDocking docking;
        for (size_t i = 0; i < c.Events.size(); ++i) {
            const Event& e = c.Events[i];
            const std::string where = std::string(c.Name) + ", event " + std::to_string(i);
            const Step step =
                e.Want ? docking.IconWanted() : docking.HostsChanged(e.StatusNotifier, e.XEmbed);
            EXPECT_EQ(step, e.Expected) << where;
            EXPECT_EQ(docking.Docked(), e.Docked) << where;
        }
        EXPECT_EQ(docking.Kind(), c.Kind) << c.Name;
    }
}

}  // namespace
