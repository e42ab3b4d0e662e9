// Seconds since the user's last input: the X server's screen-saver extension knows it. Other
// display servers (Wayland) give an application no such figure.

#include "uCommon.h"
#include "uGlobal.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace {

Display* X11Display() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

int TCommonClass::GetIdleSeconds() {
    Display* display = X11Display();
    int eventBase = 0, errorBase = 0;
    if (display == nullptr || !XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        static const bool logged = LogThread->Log(
            QStringLiteral("EVENT"),
            QStringLiteral("TCommonClass.GetIdleSeconds: not supported on this platform"));
        (void)logged;
        return 0;
    }
    std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info.get())) {
        return 0;
    }
    return static_cast<int>(info->idle / 1000);
}
