#pragma once
// The top-level windows of other programs on the desktop, as a window manager announces them.
// Only an X11 display lists them; elsewhere the list is not available.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::display {

struct TopLevelWindow {
    std::uint64_t id = 0;
    std::string title;      // UTF-8; the window manager's name, else the legacy name
    std::string className;  // the class half of WM_CLASS
    int width = 0;
    int height = 0;
    bool viewable = false;   // mapped and not inside an unmapped parent
    bool minimized = false;  // hidden by the window manager (iconified)
    // An ordinary application window (type normal or dialog, or no type given), not a dock,
    // desktop, toolbar, menu, splash or utility window.
    bool applicationWindow = true;
};

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // The client windows, topmost first; std::nullopt when the display cannot list them.
    virtual std::optional<std::vector<TopLevelWindow>> List() = 0;
};

// The windows of the X display displayName (the environment's DISPLAY when empty).
std::unique_ptr<DesktopWindows> makeX11DesktopWindows(const std::string& displayName = {});

}  // namespace platform::display
