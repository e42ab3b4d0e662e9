#pragma once
// The X11 notification area: the window that owns the selection "_NET_SYSTEM_TRAY_S<screen>" of
// the display's default screen. A tray that starts announces itself with a MANAGER message on
// the root window, and its end destroys the owner window; both are followed here, so a tray
// that comes after this program, goes away or comes back is seen.

#include <memory>
#include <string>

namespace platform::tray {

class TraySelection {
public:
    virtual ~TraySelection() = default;
    // Whether a tray owns the selection now.
    virtual bool present() const = 0;
    // The descriptor to watch for readability; update() then reads what arrived.
    virtual int fd() const = 0;
    // Reads what arrived; true when present() changed.
    virtual bool update() = 0;
};

// The tray of the X display displayName (the environment's DISPLAY when empty); nullptr with the
// reason in error when there is no X display to connect to.
std::unique_ptr<TraySelection> makeX11TraySelection(std::string& error,
                                                    const std::string& displayName = {});

}  // namespace platform::tray
