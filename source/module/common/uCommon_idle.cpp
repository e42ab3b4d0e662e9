// Seconds since the user's last input: the X server's screen-saver extension knows it. Other
// display servers (Wayland) give an application no such figure.

#include "uCommon_idle.h"
#include "uGlobal.h"

#include "SessionIdle.h"

#include <QGuiApplication>

int TCommonClass::GetIdleSeconds() {
    // The X server is asked only when the program shows its windows there.
    const bool onX11 = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
                       QGuiApplication::platformName() == QLatin1String("xcb");
    const auto idle = onX11 ? platform::session::idleTime() : std::nullopt;
    if (!idle) {
        static const bool logged = LogThread->Log(
            QStringLiteral("EVENT"),
            QStringLiteral("TCommonClass.GetIdleSeconds: not supported on this platform"));
        (void)logged;
        return 0;
    }
    return static_cast<int>(idle->count() / 1000);
}
