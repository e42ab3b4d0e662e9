/*
 * Puts an object that answers GetSessionByPID on a private bus under the name
 * org.freedesktop.login1, and sends signals from its one session path. address_ is set only after
 * both the name and the object are registered, so a non-empty address means that calls can be
 * answered.
 */
#include "PrivateSystemBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

// The class info fixes the interface name that callers use; without it Qt would derive one from
// the class name.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(quint32) {
        return QDBusObjectPath(QString::fromLatin1(PrivateSystemBus::SessionPath));
    }
};

PrivateSystemBus::PrivateSystemBus() : manager_(std::make_unique<FakeLoginManager>()) {
    if (daemon_.address().empty()) {
        return;
    }
    const QString address = QString::fromStdString(daemon_.address());
    connection_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, QStringLiteral("test-login-manager")));
    if (!connection_->isConnected() ||
        !connection_->registerService(QStringLiteral("org.freedesktop.login1")) ||
        !connection_->registerObject(QStringLiteral("/org/freedesktop/login1"), manager_.get(),
                                     QDBusConnection::ExportAllSlots)) {
        return;
    }
    address_ = address;
}

PrivateSystemBus::~PrivateSystemBus() {
    if (connection_) {
        // Our handle goes first, because a connection closes only when its last reference is gone.
        // The name must match the one given to connectToBus.
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-login-manager"));
    }
}

// True means the message was queued, not that a listener has handled it.
bool PrivateSystemBus::sendSessionSignal(const QString& name) {
    return connection_ &&
           connection_->send(QDBusMessage::createSignal(QString::fromLatin1(SessionPath),
                                                        "org.freedesktop.login1.Session", name));
}

#include "PrivateSystemBus.moc"
