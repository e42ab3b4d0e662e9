#pragma once
// How long the user of the graphical session has not touched keyboard or mouse.

#include <chrono>
#include <optional>

namespace platform::session {

// From the X server's screen-saver extension on $DISPLAY; std::nullopt where there is no X
// server or it lacks the extension (Wayland gives an application no such figure).
std::optional<std::chrono::milliseconds> idleTime();

}  // namespace platform::session
