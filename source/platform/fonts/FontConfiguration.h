#pragma once

namespace platform::fonts {

// Reads the desktop's font configuration and font list once for the whole process, as the
// first font look-up would. Safe on any thread; later calls return at once.
void loadConfiguration();

}  // namespace platform::fonts
