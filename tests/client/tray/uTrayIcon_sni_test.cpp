// The client's tray icon on a desktop that hosts status-notifier items: a private session bus
// with a watcher and a notification service run by the test, the real controller and main window
// on a private display. What the desktop would show is read back over the bus.

#include "uTrayIcon.h"

#include "EventLoopWait.h"
#include "FakeNotifications.h"
#include "PrivateBusDaemon.h"
#include "WindowTestSupport.h"
#include "uMain.h"
#include "uMainFormHost.h"
#include "uMainFrm.h"
#include "uProductInfo.h"
#include "uTrayPresence.h"
#include "uTrayStatus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr char WatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char ItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char NotificationsService[] = "org.freedesktop.Notifications";
constexpr char DesktopConnection[] = "test-desktop";

testsupport::PrivateBusDaemon* SessionBus = nullptr;

// The desktop's side of the notification area: items register here, and a host is said to be
// there, so Qt chooses the status-notifier item over the old embedding protocol.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

public:
    // Asked by whoever wants to know whether a host shows the items.
    bool IsStatusNotifierHostRegistered() const {
        ++FHostQuestions;
        return FHost;
    }
    int ProtocolVersion() const { return 0; }
    QStringList Items() const {
        const QMutexLocker lock(&FMutex);
        return FItems;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        {
            const QMutexLocker lock(&FMutex);
            FItems << service;
        }
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {
        FHost = true;
        emit StatusNotifierHostRegistered();
    }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

public:
    // A watcher that runs before the desktop's panel has no host yet.
    std::atomic<bool> FHost = true;
    mutable std::atomic<int> FHostQuestions = 0;

private:
    mutable QMutex FMutex;
    QStringList FItems;
};

// The watcher and the notification service answer from a thread of their own, so the client's
// blocking calls to them from the main thread get their answers.
class FakeDesktop {
public:
    // The objects are registered before they move, so what the bus attaches to them moves too.
    bool Start() {
        QDBusConnection bus = Bus();
        const bool registered =
            bus.isConnected() && bus.registerService(QString::fromLatin1(WatcherService)) &&
            bus.registerService(QString::fromLatin1(NotificationsService)) &&
            bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), FWatcher.get(),
                               QDBusConnection::ExportAllContents) &&
            bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                               FNotifications.get(),
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        FWatcher->moveToThread(&FThread);
        FNotifications->moveToThread(&FThread);
        FThread.start();
        return registered;
    }
    ~FakeDesktop() {
        QDBusConnection bus = Bus();
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus.unregisterService(QString::fromLatin1(WatcherService));
        bus.unregisterService(QString::fromLatin1(NotificationsService));
        // Back to this thread and gone before their connection, which hears of their end.
        QThread* here = QThread::currentThread();
        QMetaObject::invokeMethod(
            FWatcher.get(),
            [&] {
                FWatcher->moveToThread(here);
                FNotifications->moveToThread(here);
            },
            Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
        FWatcher.reset();
        FNotifications.reset();
        QDBusConnection::disconnectFromBus(QString::fromLatin1(DesktopConnection));
    }

    static QDBusConnection Bus() {
        return QDBusConnection::connectToBus(QString::fromStdString(SessionBus->address()),
                                             QString::fromLatin1(DesktopConnection));
    }

    std::unique_ptr<FakeWatcher> FWatcher = std::make_unique<FakeWatcher>();
    std::unique_ptr<FakeNotifications> FNotifications = std::make_unique<FakeNotifications>();
    QThread FThread;
};

// A call from the desktop's side; the event loop runs meanwhile, so the client can answer.
QDBusMessage Call(const QDBusMessage& message) {
    QDBusPendingCall pending = FakeDesktop::Bus().asyncCall(message, 5000);
    WaitFor([&] { return pending.isFinished(); }, 6000);
    return pending.reply();
}

QVariant ItemProperty(const QString& service, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(ItemInterface) << name;
    const QDBusMessage reply = Call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// Images travel as ARGB32 in network byte order.
QList<QImage> ReadImages(const QDBusArgument& argument) {
    QList<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
        QImage image(width, height, QImage::Format_ARGB32);
        const auto* pixels = reinterpret_cast<const uchar*>(data.constData());
        for (int y = 0; y < height && data.size() == width * height * 4; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, qFromBigEndian<quint32>(pixels + 4 * (y * width + x)));
            }
        }
        images << image;
    }
    argument.endArray();
    return images;
}

QImage ItemIcon32(const QString& service) {
    for (const QImage& image :
         ReadImages(ItemProperty(service, QStringLiteral("IconPixmap")).value<QDBusArgument>())) {
        if (image.size() == QSize(32, 32)) {
            return image;
        }
    }
    return {};
}

QString ItemToolTip(const QString& service) {
    const auto argument = ItemProperty(service, QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString icon, title, text;
    argument.beginStructure();
    argument >> icon;
    ReadImages(argument);
    argument >> title >> text;
    argument.endStructure();
    return title;
}

QImage StatusImage(int index) {
    return TTrayIcon::StatusIcon(index).pixmap(32, 32).toImage().convertToFormat(
        QImage::Format_ARGB32);
}

// The labels of the menu's visible entries, as the desktop would show them.
void CollectVisibleLabels(const QDBusArgument& node, QStringList& labels) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    if (id != 0 && properties.value(QStringLiteral("visible"), true).toBool() &&
        properties.contains(QStringLiteral("label"))) {
        labels << properties.value(QStringLiteral("label")).toString();
    }
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        CollectVisibleLabels(child.variant().value<QDBusArgument>(), labels);
    }
    node.endArray();
    node.endStructure();
}

QStringList VisibleMenuLabels(const QString& service, const QString& menuPath) {
    const auto menuCall = [&](const char* method) {
        return QDBusMessage::createMethodCall(service, menuPath,
                                              QStringLiteral("com.canonical.dbusmenu"),
                                              QString::fromLatin1(method));
    };
    // The desktop announces the menu before it shows it; the client sets its entries then.
    Call(menuCall("AboutToShow") << 0);
    const QDBusMessage layout = Call(menuCall("GetLayout") << 0 << -1 << QStringList());
    QStringList labels;
    if (layout.arguments().size() == 2) {
        CollectVisibleLabels(layout.arguments().at(1).value<QDBusArgument>(), labels);
    }
    return labels;
}

// A desktop whose panel starts after the client, as at a session's log-in. First in this file:
// the toolkit settles at its first question about the tray which kind it uses for the whole run.
TEST(TrayComingLater, TheItemIsRegisteredOnceTheWatcherComesAndTheCloseButtonThenHides) {
    MyInfo = TMyInfo{};
    TMainFormHost formHost;
    Main = new TMain();
    FrmNemrix = new TFrmNemrix();
    FrmNemrix->SetController(&formHost);
    FrmNemrix->show();
    ASSERT_TRUE(WaitFor([&] { return FrmNemrix->isVisible(); }));
    FrmNemrix->close();
    EXPECT_TRUE(WaitFor([&] { return FrmNemrix->isMinimized(); }));
    EXPECT_TRUE(FrmNemrix->isVisible()) << "without a tray the window stays on the task bar";

    // The watcher comes first; the panel's host registers at it once the client has asked.
    auto desktop = std::make_unique<FakeDesktop>();
    desktop->FWatcher->FHost = false;
    ASSERT_TRUE(desktop->Start());
    ASSERT_TRUE(WaitFor([&] { return desktop->FWatcher->FHostQuestions > 0; }));
    EXPECT_TRUE(desktop->FWatcher->Items().isEmpty()) << "an item with no host to show it";
    Call(QDBusMessage::createMethodCall(
             QString::fromLatin1(WatcherService), QStringLiteral("/StatusNotifierWatcher"),
             QString::fromLatin1(WatcherService), QStringLiteral("RegisterStatusNotifierHost"))
         << QStringLiteral("org.kde.StatusNotifierHost-1"));
    EXPECT_TRUE(WaitFor([&] { return !desktop->FWatcher->Items().isEmpty(); }))
        << "the client registered no item";
    FrmNemrix->showNormal();
    ASSERT_TRUE(WaitFor([&] { return FrmNemrix->isVisible() && !FrmNemrix->isMinimized(); }));
    FrmNemrix->close();
    EXPECT_TRUE(WaitFor([&] { return !FrmNemrix->isVisible(); })) << "not hidden to the tray";

    // The desktop's panel restarts: the item is registered at the new watcher.
    desktop.reset();
    desktop = std::make_unique<FakeDesktop>();
    ASSERT_TRUE(desktop->Start());
    EXPECT_TRUE(WaitFor([&] { return !desktop->FWatcher->Items().isEmpty(); }))
        << "the item was not registered again";

    delete FrmNemrix;
    FrmNemrix = nullptr;
    delete Main;
    Main = nullptr;
}

class TrayOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.Start());
        MyInfo = TMyInfo{};
        Main = new TMain();
        FrmNemrix = new TFrmNemrix();
        FrmNemrix->SetController(&formHost);
        ASSERT_TRUE(WaitFor([&] { return !desktop.FWatcher->Items().isEmpty(); }))
            << "the client registered no item";
        item = desktop.FWatcher->Items().constFirst();
    }
    void TearDown() override {
        delete FrmNemrix;
        FrmNemrix = nullptr;
        delete Main;
        Main = nullptr;
    }

    FakeDesktop desktop;
    TMainFormHost formHost;
    QString item;
};

TEST_F(TrayOnTheBus, TheItemShowsTheStatusIconTipAndMenuAndFollowsTheStatus) {
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(ItemIcon32(item), StatusImage(tiOffline));
    EXPECT_EQ(ItemToolTip(item), QStringLiteral("제플로 메신저 - 오프라인"));
    const QString menuPath =
        ItemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_EQ(menuPath, QStringLiteral("/MenuBar"));
    const QStringList loggedOut = VisibleMenuLabels(item, menuPath);
    EXPECT_TRUE(loggedOut.contains(QStringLiteral("열기")));
    EXPECT_FALSE(loggedOut.contains(QStringLiteral("로그아웃")));

    MyInfo.LoginState = lsLoggedOn;
    Main->SetMyStatus(QStringLiteral("online"), QStringLiteral("MEET"));
    EXPECT_TRUE(WaitFor([&] { return ItemIcon32(item) == StatusImage(tiMeeting); }));
    EXPECT_EQ(ItemToolTip(item), QStringLiteral("제플로 메신저 - 회의 중"));
    const QStringList loggedOn = VisibleMenuLabels(item, menuPath);
    EXPECT_TRUE(loggedOn.contains(QStringLiteral("로그아웃")));
    EXPECT_TRUE(loggedOn.contains(QStringLiteral("메신저 잠금")));
    EXPECT_FALSE(loggedOn.contains(QStringLiteral("메신저 임시잠금")));
}

TEST_F(TrayOnTheBus, AnActivationFromTheDesktopOpensTheHiddenMainWindow) {
    FrmNemrix->show();
    ASSERT_TRUE(WaitFor([&] { return FrmNemrix->isVisible(); }));
    // Hidden as the close button hides it to the tray (without its minimising first, which the
    // window manager may carry out late, after the window was opened again).
    FrmNemrix->hide();

    Call(QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                        QString::fromLatin1(ItemInterface),
                                        QStringLiteral("Activate"))
         << 10 << 10);
    EXPECT_TRUE(WaitFor([&] { return FrmNemrix->isVisible() && !FrmNemrix->isMinimized(); }));
}

TEST_F(TrayOnTheBus, ANewNoticeBalloonReachesTheDesktopAndItsClickOpensTheMainWindow) {
    Main->ShowNewNotice(true);
    ASSERT_TRUE(WaitFor([&] { return !desktop.FNotifications->Received().isEmpty(); }));
    const TNotification balloon = desktop.FNotifications->Received().constFirst();
    EXPECT_EQ(balloon.Summary, QStringLiteral("제플로 메신저"));
    EXPECT_EQ(
        balloon.Body,
        QStringLiteral("새로운 공지사항이 등록되었습니다.\r\n공지사항 게시판을 확인해주세요."));
    EXPECT_EQ(balloon.AppIcon, QStringLiteral("dialog-information"));
    EXPECT_EQ(balloon.Timeout, 5000);

    ASSERT_FALSE(FrmNemrix->isVisible());
    QMetaObject::invokeMethod(desktop.FNotifications.get(), "Click", Q_ARG(uint, 1));
    EXPECT_TRUE(WaitFor([&] { return FrmNemrix->isVisible(); }));
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        windowtest::UsePrivateSettings();
        static testsupport::PrivateBusDaemon bus;
        if (bus.address().empty()) {
            std::fprintf(stderr, "cannot start the session bus: %s\n", bus.error().c_str());
            std::exit(1);
        }
        SessionBus = &bus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    });
}

#include "uTrayIcon_sni_test.moc"
