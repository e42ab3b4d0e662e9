#pragma once
// The lock and unlock of the desktop session this process runs in, from the login manager's
// signals on the system bus (org.freedesktop.login1, Session.Lock and Session.Unlock) and, for
// desktops that lock without telling the login manager, from the screensaver's ActiveChanged on
// the session bus. Each change is reported once, whichever source tells it first. Runs on the
// thread's event loop; the buses are the ones $DBUS_SYSTEM_BUS_ADDRESS and
// $DBUS_SESSION_BUS_ADDRESS name, if set.

#include <functional>
#include <memory>
#include <string>

namespace platform::session {

class LockWatch {
public:
    using OnChange = std::function<void(bool locked)>;
    using OnFailure = std::function<void(const std::string& what)>;

    // Follows the screensaver, asks the login manager for this process's session and then
    // follows it; onFailure hears (once) why the login manager cannot be followed (no system
    // bus, no login manager, no session).
    LockWatch(OnChange onChange, OnFailure onFailure);
    // Connects to both buses, which blocks until each has answered or failed; from a worker
    // beside other start-up work, so that the watch later finds them connected. Needs the
    // application object.
    static void ConnectBuses();
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::session
