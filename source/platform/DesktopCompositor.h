#pragma once
// Whether the display composites windows, so that window translucency shows.

#include <string>

namespace platform::display {

// True when a compositing manager owns the display's compositing selection. False without a
// display, on a display that cannot tell, or without a compositor.
bool compositorRunning(const std::string& displayName = {});

}  // namespace platform::display
