#pragma once
// The state of the keyboard's lock keys in the graphical session.

#include <optional>

namespace platform::keyboard {

// Whether Caps Lock is on, from the X server's keyboard extension on $DISPLAY; std::nullopt
// where there is no X server (Wayland gives an application no such state).
std::optional<bool> capsLockOn();

}  // namespace platform::keyboard
