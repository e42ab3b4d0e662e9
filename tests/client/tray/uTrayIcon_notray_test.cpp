// The client on a desktop without a notification area: a private session bus with no
// status-notifier watcher, only the notification service run by the test, and the real controller
// and main window on a private display.

#include "uTrayIcon.h"

#include "EventLoopWait.h"
#include "FakeNotifications.h"
#include "PrivateBusDaemon.h"
#include "WindowTestSupport.h"
#include "uMain.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"

#include <QDBusConnection>
#include <QSystemTrayIcon>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr char NotificationsService[] = "org.freedesktop.Notifications";
// Qt keeps connections by name: Bus() opens this one at the first call and gets the same one back
// until the destructor disconnects it.
constexpr char DesktopConnection[] = "test-desktop";

// Set in main before the tests run; not owned here.
testsupport::PrivateBusDaemon* SessionBus = nullptr;

// The notification service answers from a thread of its own, so the client's blocking calls to
// the bus from the main thread get their answers.
class NotificationDesktop {
public:
    // The thread starts even when registration failed, because the destructor hands work to its
    // event loop and waits for it. Start must therefore have run before this object is destroyed.
    bool Start() {
        QDBusConnection bus = Bus();
        const bool registered =
            bus.isConnected() && bus.registerService(QString::fromLatin1(NotificationsService)) &&
            bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), FService.get(),
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        FService->moveToThread(&FThread);
        FThread.start();
        return registered;
    }
    ~NotificationDesktop() {
        QDBusConnection bus = Bus();
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus.unregisterService(QString::fromLatin1(NotificationsService));
        QThread* here = QThread::currentThread();
        // An object can be moved only from the thread it lives in, so the move runs there. The
        // call blocks until it is done, which keeps the captured references valid and lets the
        // service be deleted on this thread after the other has ended.
        QMetaObject::invokeMethod(
            FService.get(), [&] { FService->moveToThread(here); }, Qt::BlockingQueuedConnection);
        FThread.quit();
        // A QThread must not be destroyed while it still runs.
        FThread.wait();
        FService.reset();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(DesktopConnection));
    }
    static QDBusConnection Bus() {
        return QDBusConnection::connectToBus(QString::fromStdString(SessionBus->address()),
                                             QString::fromLatin1(DesktopConnection));
    }

    std::unique_ptr<FakeNotifications> FService = std::make_unique<FakeNotifications>();
    QThread FThread;
};

class NoTrayArea : public ::testing::Test {
protected:
    // The service is on the bus before the controller and window exist, so their first question
    // about the desktop already meets it. MyInfo is reset because it is global and would carry one
    // test's state into the next.
    void SetUp() override {
        ASSERT_TRUE(desktop.Start());
        MyInfo = TMyInfo{};
        Main = new TMain();
        FrmNemrix = new TFrmNemrix();
        FrmNemrix->SetController(&formHost);
    }
    // The window goes before the controller, the reverse of their creation.
    void TearDown() override {
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
    }

    // Both outlive the window, which TearDown deletes first. Members are destroyed in reverse
    // order, so the host goes before the desktop.
    NotificationDesktop desktop;
    TMainFormHost formHost;
};

TEST_F(NoTrayArea, TheLogSaysOnceThatBalloonsBecomeDesktopNotifications) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    // Declared before the icon, so the callback's reference holds for the icon's whole life.
    QStringList lines;
    TTrayIcon icon(nullptr, [&](const QString& line) { lines << line; });
    icon.ShowBalloon({QStringLiteral("t"), QStringLiteral("one"), 2, 3000});
    icon.ShowBalloon({QStringLiteral("t"), QStringLiteral("two"), 0, 3000});
    // Both balloons must have arrived before the lines are counted; otherwise the count of one
    // would say nothing about the second balloon. Kind 2 arrives as "dialog-warning".
    ASSERT_TRUE(WaitFor([&] { return desktop.FService->Received().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !lines.isEmpty(); }));
    EXPECT_FALSE(icon.IsDocked());
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(
        lines.first().contains(QStringLiteral("balloons go to the desktop's notifications")))
        << lines.first().toStdString();
    EXPECT_EQ(desktop.FService->Received().at(0).AppIcon, QStringLiteral("dialog-warning"));
    EXPECT_EQ(desktop.FService->Received().at(1).Body, QStringLiteral("two"));
}

TEST_F(NoTrayArea, TheCloseButtonMinimisesTheMainWindowInsteadOfHidingIt) {
    FrmNemrix->show();
    ASSERT_TRUE(WaitFor([&] { return FrmNemrix->isVisible(); }));
    FrmNemrix->close();
    EXPECT_TRUE(WaitFor([&] { return FrmNemrix->isMinimized(); }));
    // Qt counts a minimised window as visible and a hidden one as not, so this check tells the two
    // apart.
    EXPECT_TRUE(FrmNemrix->isVisible()) << "the window is still reachable from the task bar";
}

TEST_F(NoTrayArea, ANewNoticeBalloonReachesTheDesktopsNotifications) {
    Main->ShowNewNotice(true);
    // The balloon crosses the bus to another thread, so it is awaited rather than read straight
    // after the call.
    ASSERT_TRUE(WaitFor([&] { return !desktop.FService->Received().isEmpty(); }));
    const TNotification balloon = desktop.FService->Received().constFirst();
    EXPECT_EQ(balloon.Summary, QStringLiteral("제플로 메신저"));
    EXPECT_EQ(
        balloon.Body,
        QStringLiteral("새로운 공지사항이 등록되었습니다.\r\n공지사항 게시판을 확인해주세요."));
    EXPECT_EQ(balloon.AppIcon, QStringLiteral("dialog-information"));
    EXPECT_EQ(balloon.Timeout, 5000);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        windowtest::UsePrivateSettings();
        // Static, so the daemon outlives this callback and SessionBus stays valid through the
        // tests.
        static testsupport::PrivateBusDaemon bus;
        if (bus.address().empty()) {
            std::fprintf(stderr, "cannot start the session bus: %s\n", bus.error().c_str());
            std::exit(1);
        }
        // The pointer serves the test's own connection, the environment variable the client's
        // default session bus. Both must name the same daemon, or the client would not find the
        // test's service.
        SessionBus = &bus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    });
}
