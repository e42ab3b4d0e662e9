#pragma once
// A private message bus for one test, standing in for the system bus, with a login manager on
// it that knows one session (for every process) and can send that session's Lock and Unlock.

#include "PrivateBusDaemon.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class FakeLoginManager;

class PrivateSystemBus {
public:
    static constexpr char SessionPath[] = "/org/freedesktop/login1/session/_31";

    // Starts the bus daemon and registers the login manager; address() is empty on failure.
    PrivateSystemBus();
    ~PrivateSystemBus();

    QString address() const { return address_; }
    // Sends the session's signal "Lock" or "Unlock".
    bool sendSessionSignal(const QString& name);

private:
    testsupport::PrivateBusDaemon daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<FakeLoginManager> manager_;
};
