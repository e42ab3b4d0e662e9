/*
 * Merges two D-Bus sources of lock state into one stream of changes. The constructor subscribes to
 * the screensaver signals first, then asks the login manager for this process's session; the
 * answer arrives later on the event loop and leads to the Lock and Unlock subscriptions. Signals
 * from both sides end in report, which compares them with the last state told.
 */
#include "LockWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>

#include <optional>

#include <unistd.h>

namespace platform::session {

namespace {

const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// The common screensaver interface and the desktops' own names for it; any sender, any path.
const QStringList ScreenSaverInterfaces = {QStringLiteral("org.freedesktop.ScreenSaver"),
                                           QStringLiteral("org.gnome.ScreenSaver")};

}  // namespace

class LockWatch::Impl : public QObject {
    Q_OBJECT
public:
    // The screensaver comes first so that it is followed even when the login manager cannot be.
    // Without a system bus onFailure runs inside this constructor, before the caller holds the
    // finished LockWatch.
    Impl(OnChange onChange, OnFailure onFailure)
        : onChange_(std::move(onChange)), onFailure_(std::move(onFailure)) {
        followScreenSaver();
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            onFailure_("no system bus: " + bus.lastError().message().toStdString());
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            LoginService, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
        call << static_cast<quint32>(::getpid());
        // Asked without waiting: start-up does not stall on a slow bus.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &Impl::onSessionPath);
    }

private slots:
    // The bus connects these three by name through SLOT(), so they must stay declared as slots,
    // with parameters that fit the signals' arguments.
    void onLock() { report(true); }
    void onUnlock() { report(false); }
    void onScreenSaverActive(bool active) { report(active); }

private:
    void followScreenSaver() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return;  // no desktop session bus: the login manager alone tells
        }
        for (const QString& interface : ScreenSaverInterfaces) {
            bus.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this,
                        SLOT(onScreenSaverActive(bool)));
        }
    }

    // Both sources may tell the same lock: only a change is passed on.
    void report(bool locked) {
        if (locked_ == locked) {
            return;
        }
        locked_ = locked;
        onChange_(locked);
    }

    void onSessionPath(QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // A missing login manager, a process outside any session and no answer within 5000 ms all
        // arrive here as an error.
        if (reply.isError()) {
            onFailure_("the login manager knows no session of this process: " +
                       reply.error().message().toStdString());
            return;
        }
        const QString path = reply.value().path();
        QDBusConnection bus = QDBusConnection::systemBus();
        const bool lock = bus.connect(LoginService, path, SessionInterface, QStringLiteral("Lock"),
                                      this, SLOT(onLock()));
        const bool unlock = bus.connect(LoginService, path, SessionInterface,
                                        QStringLiteral("Unlock"), this, SLOT(onUnlock()));
        if (!lock || !unlock) {
            onFailure_("cannot follow the session " + path.toStdString());
        }
    }

    OnChange onChange_;
    OnFailure onFailure_;
    // Empty until the first signal, so that one is passed on whatever it says. Lock,
    // ActiveChanged(true), Unlock then gives two calls of onChange: true, false.
    std::optional<bool> locked_;
};

LockWatch::LockWatch(OnChange onChange, OnFailure onFailure)
    : impl_(std::make_unique<Impl>(std::move(onChange), std::move(onFailure))) {}

LockWatch::~LockWatch() = default;

// Qt opens each of these connections on first use and keeps it for the process, so the returned
// copies can be dropped.
void LockWatch::ConnectBuses() {
    QDBusConnection::sessionBus();
    QDBusConnection::systemBus();
}

}  // namespace platform::session

#include "LockWatch.moc"
