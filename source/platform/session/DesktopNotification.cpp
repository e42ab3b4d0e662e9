/*
 * Speaks to the notification service over Qt's shared session-bus connection, fetched anew on each
 * call, so the two functions share no state of their own.
 */
#include "DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace platform::session {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

bool desktopNotificationsAvailable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (daemon == nullptr) {
        return false;
    }
    if (daemon->isServiceRegistered(Service).value()) {
        return true;
    }
    // The bus starts an activatable service when a message for it arrives, so one that is not
    // running still counts.
    return daemon->activatableServiceNames().value().contains(Service);
}

bool showDesktopNotification(const QString& appName, const QString& iconName, const QString& title,
                             const QString& text, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/Notifications"),
                                       Service, QStringLiteral("Notify"));
    // Order and types follow Notify's signature: the unsigned 0 replaces no earlier notification,
    // the empty list and map mean no actions and no hints.
    notify << appName << uint(0) << iconName << title << text << QStringList() << QVariantMap()
           << timeoutMs;
    return bus.send(notify);
}

}  // namespace platform::session
