#include "KeyboardState.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform::keyboard {
namespace {

// One connection for the life of the process, opened at the first question. It is never closed:
// at exit the display server may be gone already, and closing would then end the process with
// Xlib's fatal I/O error instead of its own exit code.
Display* sessionDisplay() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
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
