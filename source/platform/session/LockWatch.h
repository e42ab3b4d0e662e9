#pragma once
// The lock and unlock of the desktop session this process runs in, from the login manager's
// signals on the system bus (org.freedesktop.login1, Session.Lock and Session.Unlock). Runs on
// the thread's event loop; the system bus is the one $DBUS_SYSTEM_BUS_ADDRESS names, if set.

#include <functional>
#include <memory>
#include <string>

namespace platform::session {

class LockWatch {
public:
    using OnChange = std::function<void(bool locked)>;
    using OnFailure = std::function<void(const std::string& what)>;

    // Asks the login manager for this process's session and then follows it; onFailure hears
    // (once) why the session cannot be followed (no system bus, no login manager, no session).
    LockWatch(OnChange onChange, OnFailure onFailure);
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::session
