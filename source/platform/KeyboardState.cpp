#include "KeyboardState.h"

#include <memory>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform::keyboard {
namespace {

// One connection for the life of the process, opened at the first question.
Display* sessionDisplay() {
    static const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr),
                                                                     XCloseDisplay);
    return display.get();
}

}  // namespace

std::optional<bool> capsLockOn() {
    Display* display = sessionDisplay();
    if (display == nullptr) {
        return std::nullopt;
    }
    const Atom capsLock = XInternAtom(display, "Caps Lock", False);
    Bool on = False;
    if (!XkbGetNamedIndicator(display, capsLock, nullptr, &on, nullptr, nullptr)) {
        return std::nullopt;
    }
    return on != False;
}

}  // namespace platform::keyboard
