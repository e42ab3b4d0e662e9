#pragma once
// The desktop's notification areas, as the toolkit's tray icon can use them: a status-notifier
// host (the watcher org.kde.StatusNotifierWatcher on the session bus, with a host registered at
// it) and, on an X display, the X11 tray (see TraySelection.h). Both are followed as they come,
// go and come back. Runs on the thread's event loop; needs the application object.

#include <functional>
#include <memory>

namespace platform::session {

struct TrayHosts {
    bool StatusNotifier = false;
    bool XEmbed = false;

    bool Any() const { return StatusNotifier || XEmbed; }
    bool operator==(const TrayHosts&) const = default;
};

class TrayHostWatch {
public:
    using OnChange = std::function<void(const TrayHosts& hosts)>;

    // followX11: also follow the X11 tray of the environment's display (for a toolkit drawing on
    // X). onChange hears the hosts once the session bus has answered (also when there are none),
    // then every change.
    TrayHostWatch(bool followX11, OnChange onChange);
    ~TrayHostWatch();
    TrayHostWatch(const TrayHostWatch&) = delete;
    TrayHostWatch& operator=(const TrayHostWatch&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::session
