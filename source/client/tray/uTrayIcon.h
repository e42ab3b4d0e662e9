#pragma once
// The tray icon on the desktop's notification area: our status pictures, the tip, balloons and
// the tray menu. Where the desktop has no notification area the balloons go to the desktop's
// notification service when there is one, the main window stays the way to reach the client,
// and the log says once which of the two it is.

#include "uTrayPresence.h"

#include <QIcon>
#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject, public ITrayView {
    Q_OBJECT
public:
    // menu: the tray menu shown on a right click (may be nullptr).
    TTrayIcon(QMenu* menu, std::function<void(const QString&)> log, QObject* parent = nullptr);
    ~TTrayIcon() override;

    bool IsAvailable() const { return FAvailable; }
    void ShowIcon(int index, const QString& tip) override;
    void ShowBalloon(const TTrayBalloon& balloon) override;

    // The status picture of an icon index; a null icon outside the list.
    static QIcon StatusIcon(int index);

signals:
    // A click or double click on the icon, or a click on a balloon: open the main window.
    void OpenRequested();

private:
    bool FAvailable = false;
    bool FDesktopNotifications = false;  // balloons as the desktop's notifications
    QSystemTrayIcon* FIcon = nullptr;
};
