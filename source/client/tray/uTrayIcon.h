#pragma once
// The tray icon on the desktop's notification area: our status pictures, the tip, balloons and
// the tray menu. The notification area may come after the client (a client started with the
// session, before the desktop's panel), go away and come back: the icon is added when one is
// there and added again when it comes back. While there is none the balloons go to the desktop's
// notification service when there is one, the main window stays the way to reach the client,
// and the log says which of the two it is.

#include "uTrayDocking.h"
#include "uTrayPresence.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace platform::session {
class TrayHostWatch;
struct TrayHosts;
}  // namespace platform::session

class TTrayIcon : public QObject, public ITrayView {
    Q_OBJECT
public:
    // menu: the tray menu shown on a right click (may be nullptr).
    TTrayIcon(QMenu* menu, std::function<void(const QString&)> log, QObject* parent = nullptr);
    ~TTrayIcon() override;

    // Whether the icon is on a notification area now: the close button hides the main window to
    // it then, and minimises the window otherwise.
    bool IsDocked() const { return FDocking.Docked(); }
    void ShowIcon(int index, const QString& tip) override;
    void ShowBalloon(const TTrayBalloon& balloon) override;

    // The status picture of an icon index; a null icon outside the list.
    static QIcon StatusIcon(int index);

signals:
    // A click or double click on the icon, or a click on a balloon: open the main window.
    void OpenRequested();

private:
    void OnHostsChanged(const platform::session::TrayHosts& hosts);
    void Take(TTrayDockStep step);
    void MakeIcon();
    void LogAbsence();
    void Log(const QString& line) const;

    QMenu* FMenu;
    std::function<void(const QString&)> FLog;
    TTrayDocking FDocking;
    std::unique_ptr<platform::session::TrayHostWatch> FHostWatch;
    QSystemTrayIcon* FIcon = nullptr;
    int FIndex = 0;
    QString FTip;
    bool FHostsKnown = false;
    std::optional<bool> FDesktopNotifications;  // balloons as the desktop's notifications
};
