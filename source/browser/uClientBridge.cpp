/*
 * Joins the bridge, the popup host and the page callbacks, and stands between the pages and
 * FEvents. AttachMain wires a page to all three parts, AttachOther only to the events and the
 * bridge. Page events arrive here first: console lines are offered to the bridge and a navigation
 * renews the scripts before FEvents is asked. FEvents may be null, so each handler tests it.
 */
#include "uClientBridge.h"

#include "WebPage.h"
#include "uCommon_loopback.h"
#include "uScreenShareUtil.h"

// FPopups is given the address of FBridge, so FBridge must stay declared before it in the class:
// members are built in that order and destroyed in reverse.
TClientBridge::TClientBridge(QWebEngineProfile* profile, TBrowserEvents* events, QObject* parent)
    : QObject(parent), FEvents(events), FPopups(&FBridge, profile) {
    TBridgeHost host;
    host.FindWindow = [this](const QString& name) { return FPopups.FindWindow(name); };
    host.ScreenSources = [] { return ScreenShareUtil().Sources(); };
    FBridge.SetHost(host);
    FPopups.SetPopupEvents(this);
}

void TClientBridge::AttachMain(WebPage* page, QWidget* mainWindow) {
    page->setEventHost(this);
    page->setPromptAnswerer(FBridge.Attach(page));
    FPopups.AttachMain(page, mainWindow);
    FCallbacks.SetMainPage(page);
}

void TClientBridge::AttachOther(WebPage* page) {
    page->setEventHost(this);
    page->setPromptAnswerer(FBridge.Attach(page, false));
}

void TClientBridge::OnLoadStart(WebPage& page, const QUrl& url) {
    if (FEvents) {
        FEvents->OnLoadStart(page, url);
    }
}

void TClientBridge::OnLoadEnd(WebPage& page, const QUrl& url, int httpStatus) {
    if (FEvents) {
        FEvents->OnLoadEnd(page, url, httpStatus);
    }
}

void TClientBridge::OnLoadError(WebPage& page, const QUrl& url, int errorCode,
                                const QString& errorText) {
    if (FEvents) {
        FEvents->OnLoadError(page, url, errorCode, errorText);
    }
}

void TClientBridge::OnConsoleMessage(WebPage& page, const QString& message, const QString& source,
                                     int line) {
    // The bridge looks first, even when FEvents is null; a line it takes as a call is not reported
    // as a console message.
    if (FBridge.TakeConsoleCall(page.url(), message)) {
        return;
    }
    if (FEvents) {
        FEvents->OnConsoleMessage(page, message, source, line);
    }
}

void TClientBridge::OnRenderProcessTerminated(WebPage& page) {
    if (FEvents) {
        FEvents->OnRenderProcessTerminated(page);
    }
}

bool TClientBridge::OnBeforeBrowse(WebPage& page, const QUrl& url,
                                   QWebEnginePage::NavigationType type, bool isMainFrame) {
    // The addresses come with the service information, after the pages were made; whether a
    // server on this machine is the user's is asked again for every page.
    TCommonClass::ForgetLoopbackAnswers();
    FBridge.RefreshScripts();
    // The two steps above run for subframes too, and before the host decides. With no host the
    // navigation goes ahead.
    return !FEvents || FEvents->OnBeforeBrowse(page, url, type, isMainFrame);
}

bool TClientBridge::OnJsDialog(WebPage& page, TJsDialogKind kind, const QString& message) {
    return FEvents && FEvents->OnJsDialog(page, kind, message);
}

// With no host the result is empty, which differs from an answer of false.
std::optional<bool> TClientBridge::OnBeforeUnloadDialog(WebPage& page, const QString& message) {
    return FEvents ? FEvents->OnBeforeUnloadDialog(page, message) : std::nullopt;
}
