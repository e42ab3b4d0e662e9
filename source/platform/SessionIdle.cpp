#include "SessionIdle.h"

#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform::session {
namespace {

// One connection for the life of the process, opened at the first question and left to the
// kernel to close: closing it at exit would talk to a server that may have ended first.
Display* sessionDisplay() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace

std::optional<std::chrono::milliseconds> idleTime() {
    Display* display = sessionDisplay();
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || !XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        return std::nullopt;
    }
    std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info.get())) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(info->idle);
}

}  // namespace platform::session
