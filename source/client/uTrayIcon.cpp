/*
 * Puts an icon in the desktop's notification area and turns clicks on it or on its balloon into
 * the OpenRequested signal. The constructor asks once whether the desktop has such an area;
 * without one it makes no icon object, and the show methods do nothing. The pictures are numbered
 * images from the program's resources.
 */
#include "uTrayIcon.h"

#include "uTrayStatus.h"

#include <QSystemTrayIcon>

// Q_INIT_RESOURCE declares an external function, so it has to stand in a function outside any
// namespace.
static void InitTrayResources() {
    Q_INIT_RESOURCE(tray);
}

QIcon TTrayIcon::StatusIcon(int index) {
    // The static's initialiser registers the resources once, before the first path below is looked
    // up.
    static const bool initialised = (InitTrayResources(), true);
    (void)initialised;
    if (index < 0 || index >= TrayIconCount) {
        return {};
    }
    // The number is padded to two digits: index 3 gives :/tray/tray03.png.
    return QIcon(QStringLiteral(":/tray/tray%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

TTrayIcon::TTrayIcon(QMenu* menu, std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), FAvailable(QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!FAvailable) {
        if (log) {
            log(QStringLiteral(
                "TrayIcon: the desktop has no notification area; the main window stays open "
                "instead of hiding to the tray"));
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
        return;
    }
    // The kinds 0 to 3 are Qt's NoIcon, Information, Warning and Critical in that order.
    FIcon->showMessage(balloon.Title, balloon.Text,
                       static_cast<QSystemTrayIcon::MessageIcon>(balloon.IconKind),
                       balloon.TimeoutMs);
}
