// The session's lock as the client hears it: the login manager on the system bus and the
// screensaver on the session bus, both a private bus here, each change reported once.

#include "LockWatch.h"
#include "EventLoopWait.h"
#include "PrivateSystemBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

TEST(LockWatch, TheScreensaverTellsWhatTheLoginManagerDoesNotAndNothingIsToldTwice) {
    PrivateSystemBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // Both buses are the private one; they are connected on first use, after this.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), "test-desktop");
    ASSERT_TRUE(desktop.isConnected());
    auto screensaver = [&](const QString& interface, bool active) {
        QDBusMessage signal = QDBusMessage::createSignal("/" + QString(interface).replace('.', '/'),
                                                         interface, "ActiveChanged");
        signal << active;
        desktop.send(signal);
    };
    // Sends until the watch has told `count` changes: the subscriptions may still be on their way.
    std::vector<bool> changes;
    auto repeatUntilTold = [&](size_t count, const std::function<void()>& send) {
        return WaitFor(
            [&] {
                if (changes.size() < count) {
                    send();
                }
                return changes.size() >= count;
            },
            10000);
    };
    auto settle = [] { WaitFor([] { return false; }, 300); };

    // As the client starts: both buses connected beforehand, from a worker thread.
    std::thread(&platform::session::LockWatch::ConnectBuses).join();
    std::vector<std::string> failures;
    platform::session::LockWatch watch([&](bool locked) { changes.push_back(locked); },
                                       [&](const std::string& what) { failures.push_back(what); });

    // The login manager stays silent: the screensaver alone tells the lock.
    ASSERT_TRUE(repeatUntilTold(1, [&] { screensaver("org.freedesktop.ScreenSaver", true); }));
    // The login manager's own lock of the same session is no new change; its unlock is.
    ASSERT_TRUE(bus.sendSessionSignal("Lock"));
    settle();
    ASSERT_TRUE(repeatUntilTold(2, [&] { bus.sendSessionSignal("Unlock"); }));
    // The desktop's own screensaver interface counts as well.
    screensaver("org.gnome.ScreenSaver", false);
    settle();
    ASSERT_TRUE(repeatUntilTold(3, [&] { screensaver("org.gnome.ScreenSaver", true); }));
    settle();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(failures.empty()) << failures.front();
    QDBusConnection::disconnectFromBus("test-desktop");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
