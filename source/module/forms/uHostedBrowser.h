#pragma once
// The browser a client window hosts, as the window sees it. The browser host owns the browser;
// the window places, shows, focuses and forgets it.

#include <QString>

class QWidget;

class THostedBrowser {
public:
    virtual ~THostedBrowser() = default;
    // The browser's widget: placed in the window's client area; its identity names the browser
    // in the registry of open windows. nullptr once the browser is gone.
    virtual QWidget* View() const = 0;
    virtual void SetZoomPercent(int percent) = 0;
    // Runs script in the main frame, with the frame's own address as the script's address.
    virtual void RunScript(const QString& script) = 0;
    // Asks the page to close (its unload handlers run); the browser host then closes the window.
    virtual void RequestClose() = 0;
};
