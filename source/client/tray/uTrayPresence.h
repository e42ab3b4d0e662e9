#pragma once
// The client's presence in the notification area and towards the web application: the tray
// icon following the own status and the application lock, balloons, and the idle (auto-away)
// and mobile-notice reports made through page functions of the main browser.

#include "uTrayLimits.h"

#include <QString>

#include <functional>

struct TMyInfo;

// The tray icon itself.
class ITrayView {
public:
    virtual ~ITrayView() = default;
    // Adds the icon on first use, else changes it.
    virtual void ShowIcon(int index, const QString& tip) = 0;
    virtual void ShowBalloon(const TTrayBalloon& balloon) = 0;
};

struct TTrayPresencePorts {
    ITrayView* Tray = nullptr;
    // Runs a script in the main browser's main frame; false when there is no main frame.
    std::function<bool(const QString& script)> RunInMainFrame;
    std::function<void(const QString& line)> Log;
};

class TTrayPresence {
public:
    // my: the presence values (MyInfo in the client).
    TTrayPresence(TMyInfo& my, TTrayPresencePorts ports);

    void ChangeTrayIcon(int id, int index, bool tipAsIs, const QString& text);
    // Shows the icon and tip remembered while the application was locked; call after the lock
    // flag was cleared.
    void ShowSavedTrayIcon();
    // Nothing before the icon was first shown.
    void ShowBalloonTrayIcon(const QString& title, const QString& text, int iconKind, int seconds);

    // The own status on the PC client; only while logged on.
    void SetMyStatus(const QString& status, const QString& statusMessage);
    // The idle watch's verdict; idleTimerTag is logged and cleared.
    void SetSubStatusAutoAway(bool on, int& idleTimerTag);
    void RequestSubStatusOnline();
    void RequestSubStatusAutoAway();
    void SendToServerForNotifyMobile(bool away);

    bool IsIconShown() const { return FIconShown; }
    int ShownIndex() const { return FShownIndex; }

private:
    bool MobileNotices() const;
    void Log(const QString& line) const;
    void RunPageFunction(const QString& function, bool on, const QString& errorName) const;

    TMyInfo& FMy;
    TTrayPresencePorts FPorts;
    bool FIconShown = false;
    int FShownIndex = 0;
};
