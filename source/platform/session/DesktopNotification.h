#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus): where
// the client's balloons go on a desktop without a notification area.

#include <QString>

namespace platform::session {

// Whether the session bus has the notification service (running or startable on demand).
bool desktopNotificationsAvailable();

// Shows title and text with iconName (a name of the desktop's icon theme) for timeoutMs; the call
// is not waited for. False when there is no session bus.
bool showDesktopNotification(const QString& appName, const QString& iconName, const QString& title,
                             const QString& text, int timeoutMs);

}  // namespace platform::session
