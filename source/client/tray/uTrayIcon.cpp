#include "uTrayIcon.h"

#include "DesktopNotification.h"
#include "uTrayStatus.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

static void InitTrayResources() {
    Q_INIT_RESOURCE(tray);
}

QIcon TTrayIcon::StatusIcon(int index) {
    static const bool initialised = (InitTrayResources(), true);
    (void)initialised;
    if (index < 0 || index >= TrayIconCount) {
        return {};
    }
    return QIcon(QStringLiteral(":/tray/tray%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

TTrayIcon::TTrayIcon(QMenu* menu, std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), FAvailable(QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!FAvailable) {
        FDesktopNotifications = platform::session::desktopNotificationsAvailable();
        if (log) {
            log(FDesktopNotifications
                    ? QStringLiteral("TrayIcon: the desktop has no notification area; closing "
                                     "the main window minimises it, and balloons go to the "
                                     "desktop's notifications")
                    : QStringLiteral("TrayIcon: the desktop has no notification area and no "
                                     "notification service; closing the main window minimises "
                                     "it, and balloons are not shown"));
        }
        return;
    }
    FIcon = new QSystemTrayIcon(this);
    FIcon->setContextMenu(menu);
    connect(FIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Desktops with status-notifier hosts report only a single activation.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
                    emit OpenRequested();
                }
            });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, &TTrayIcon::OpenRequested);
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::ShowIcon(int index, const QString& tip) {
    if (FIcon == nullptr) {
        return;
    }
    FIcon->setIcon(StatusIcon(index));
    FIcon->setToolTip(tip);
    FIcon->show();
}

void TTrayIcon::ShowBalloon(const TTrayBalloon& balloon) {
    if (FIcon == nullptr) {
        if (FDesktopNotifications) {
            // The icon names of the kinds 0 to 3, as the notification area's own balloons use.
            static const QString icons[] = {QString(), QStringLiteral("dialog-information"),
                                            QStringLiteral("dialog-warning"),
                                            QStringLiteral("dialog-error")};
            const int kind = balloon.IconKind >= 0 && balloon.IconKind < 4 ? balloon.IconKind : 0;
            platform::session::showDesktopNotification(QGuiApplication::applicationDisplayName(),
                                                       icons[kind], balloon.Title, balloon.Text,
                                                       balloon.TimeoutMs);
        }
        return;
    }
    // The kinds 0 to 3 are Qt's NoIcon, Information, Warning and Critical in that order.
    FIcon->showMessage(balloon.Title, balloon.Text,
                       static_cast<QSystemTrayIcon::MessageIcon>(balloon.IconKind),
                       balloon.TimeoutMs);
}
