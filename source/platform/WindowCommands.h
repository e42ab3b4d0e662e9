#pragma once
// Numbered commands between the windows of cooperating programs on an X11 display, in place of
// command messages posted to a window: a client message of the type "_NEMRIX_WM_COMMAND" whose
// first 32-bit value is the command number. Any client of the display can send one, so a
// receiver acts only on the numbers it expects, and only while it expects them.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::display {

// Sets the class half of window's WM_CLASS (the instance half stays), so that other programs
// find the window by that class. False when there is no X11 display or the window is unknown.
bool setWindowClass(std::uint64_t window, const std::string& className);

// Sends command to window; false when there is no X11 display or the send failed.
bool postCommand(std::uint64_t window, std::uint32_t command);

// The command an event of the display's event stream carries (an xcb_generic_event_t as the
// toolkit hands it over) when it is a command client message to window.
std::optional<std::uint32_t> commandOf(const void* xcbEvent, std::uint64_t window);
// The same, given the display's atom of the command type.
std::optional<std::uint32_t> commandOf(const void* xcbEvent, std::uint64_t window,
                                       std::uint32_t commandType);

}  // namespace platform::display
