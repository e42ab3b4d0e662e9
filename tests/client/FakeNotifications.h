#pragma once
// The desktop's notification service as a test runs it on a private session bus: it keeps what
// it was asked to show and can report a click.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

struct TNotification {
    QString AppIcon, Summary, Body;
    int Timeout = 0;
};

// The desktop's notification service, where balloons end up.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<TNotification> Received() const {
        const QMutexLocker lock(&FMutex);
        return FReceived;
    }

public slots:
    uint Notify(const QString&, uint, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int timeout) {
        const QMutexLocker lock(&FMutex);
        FReceived << TNotification{appIcon, summary, body, timeout};
        return uint(FReceived.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint) {}
    // The user clicked the notification.
    void Click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    mutable QMutex FMutex;
    QList<TNotification> FReceived;
};
