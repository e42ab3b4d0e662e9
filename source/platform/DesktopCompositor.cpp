/*
 * Asks the X server whether the compositing selection of the default screen has an owner, over a
 * connection that lasts for this one call.
 */
#include "DesktopCompositor.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace platform::display {

bool compositorRunning(const std::string& displayName) {
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name), XCloseDisplay);
    if (!display) {
        return false;
    }
    // The selection is per screen: screen 0 gives _NET_WM_CM_S0.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display.get()));
    const Atom atom = XInternAtom(display.get(), selection.c_str(), False);
    return atom != None && XGetSelectionOwner(display.get(), atom) != None;
}

}  // namespace platform::display
