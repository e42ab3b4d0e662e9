#include "uTrayIcon.h"

#include "DesktopNotification.h"
#include "TrayHostWatch.h"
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

// The toolkit is not asked about the notification area before one is there: it settles at its
// first question which kind it uses for the rest of the run.
TTrayIcon::TTrayIcon(QMenu* menu, std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), FMenu(menu), FLog(std::move(log)) {
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    FHostWatch = std::make_unique<platform::session::TrayHostWatch>(
        onX11, [this](const platform::session::TrayHosts& hosts) { OnHostsChanged(hosts); });
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::OnHostsChanged(const platform::session::TrayHosts& hosts) {
    const bool wasDocked = FDocking.Docked();
    const bool first = !FHostsKnown;
    FHostsKnown = true;
    Take(FDocking.HostsChanged(hosts.StatusNotifier, hosts.XEmbed));
    if (FDocking.Docked()) {
        return;
    }
    if (wasDocked) {
        Log(
            QStringLiteral("TrayIcon: the notification area went away; closing the main window "
                           "minimises it until the area comes back"));
    } else if (first && !hosts.Any()) {
        LogAbsence();
    }
}

void TTrayIcon::Take(TTrayDockStep step) {
    switch (step) {
        case TTrayDockStep::Add:
            MakeIcon();
            Log(FDocking.Kind() == TTrayHostKind::StatusNotifier
                    ? QStringLiteral(
                          "TrayIcon: the icon is added to the desktop's status-notifier host")
                    : QStringLiteral("TrayIcon: the icon is added to the X11 notification area"));
            break;
        case TTrayDockStep::AddAgain:
            // The toolkit's icon adds itself again: it docks into a new X11 tray and registers
            // again at a new watcher. Removing and adding it here too would dock it twice.
            Log(QStringLiteral(
                "TrayIcon: the notification area came back; the icon is added again"));
            break;
        case TTrayDockStep::None:
            break;
    }
}

void TTrayIcon::MakeIcon() {
    FIcon = new QSystemTrayIcon(this);
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Desktops with status-notifier hosts report only a single activation.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
                    emit OpenRequested();
                }
            });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, &TTrayIcon::OpenRequested);
    FIcon->setIcon(StatusIcon(FIndex));
    FIcon->setToolTip(FTip);
    FIcon->show();
}

void TTrayIcon::LogAbsence() {
    FDesktopNotifications = platform::session::desktopNotificationsAvailable();
    Log(*FDesktopNotifications
            ? QStringLiteral("TrayIcon: the desktop has no notification area; closing the main "
                             "window minimises it, and balloons go to the desktop's notifications")
            : QStringLiteral("TrayIcon: the desktop has no notification area and no notification "
                             "service; closing the main window minimises it, and balloons are not "
                             "shown"));
}

void TTrayIcon::Log(const QString& line) const {
    if (FLog) {
        FLog(line);
    }
}

void TTrayIcon::ShowIcon(int index, const QString& tip) {
    FIndex = index;
    FTip = tip;
    if (FIcon == nullptr) {
        Take(FDocking.IconWanted());
        return;
    }
    FIcon->setIcon(StatusIcon(index));
    FIcon->setToolTip(tip);
    FIcon->show();
}

void TTrayIcon::ShowBalloon(const TTrayBalloon& balloon) {
    if (FDocking.Docked()) {
        // The kinds 0 to 3 are Qt's NoIcon, Information, Warning and Critical in that order.
        FIcon->showMessage(balloon.Title, balloon.Text,
                           static_cast<QSystemTrayIcon::MessageIcon>(balloon.IconKind),
                           balloon.TimeoutMs);
        return;
    }
    if (!FDesktopNotifications) {
        FDesktopNotifications = platform::session::desktopNotificationsAvailable();
    }
    if (*FDesktopNotifications) {
        // The icon names of the kinds 0 to 3, as the notification area's own balloons use.
        static const QString icons[] = {QString(), QStringLiteral("dialog-information"),
                                        QStringLiteral("dialog-warning"),
                                        QStringLiteral("dialog-error")};
        const int kind = balloon.IconKind >= 0 && balloon.IconKind < 4 ? balloon.IconKind : 0;
        platform::session::showDesktopNotification(QGuiApplication::applicationDisplayName(),
                                                   icons[kind], balloon.Title, balloon.Text,
                                                   balloon.TimeoutMs);
    }
}
