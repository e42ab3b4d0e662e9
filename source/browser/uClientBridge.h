#pragma once
// TClientBridge: the bridge as the client uses it: the native functions of the pages, the
// popups opened by window name and the page callbacks, plugged into the main browser's page.

#include "BrowserEvents.h"
#include "uBridge.h"
#include "uPageCallbacks.h"
#include "uPopupHost.h"

#include <QObject>

class QWebEngineProfile;
class QWidget;

class TClientBridge : public QObject, public TBrowserEvents {
    Q_OBJECT
public:
    // events: the host of every page's events (the console lines that carry a call made while
    // a page unloads are taken out first); not owned.
    TClientBridge(QWebEngineProfile* profile, TBrowserEvents* events, QObject* parent = nullptr);

    // The main browser's page and the main window: the page gets the bridge functions, its
    // window.open goes through the popup rules and callbacks run in it.
    void AttachMain(WebPage* page, QWidget* mainWindow);
    // A page of another browser (notice, image, print, P2P windows): answered at once only;
    // its forwarded calls have no effect.
    void AttachOther(WebPage* page);

    TBridge& Bridge() { return FBridge; }
    TPopupHost& Popups() { return FPopups; }
    TPageCallbacks& Callbacks() { return FCallbacks; }

    void OnLoadStart(WebPage& page, const QUrl& url) override;
    void OnLoadEnd(WebPage& page, const QUrl& url, int httpStatus) override;
    void OnLoadError(WebPage& page, const QUrl& url, int errorCode,
                     const QString& errorText) override;
    void OnConsoleMessage(WebPage& page, const QString& message, const QString& source,
                          int line) override;
    void OnRenderProcessTerminated(WebPage& page) override;
    bool OnBeforeBrowse(WebPage& page, const QUrl& url, QWebEnginePage::NavigationType type,
                        bool isMainFrame) override;
    bool OnJsDialog(WebPage& page, TJsDialogKind kind, const QString& message) override;
    std::optional<bool> OnBeforeUnloadDialog(WebPage& page, const QString& message) override;

private:
    TBrowserEvents* FEvents;
    TBridge FBridge;
    TPopupHost FPopups;
    TPageCallbacks FCallbacks;
};
