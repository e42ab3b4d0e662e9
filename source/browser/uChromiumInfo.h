#pragma once
// TChromiumInfo: the one host of the client's browsers. It owns the scheme handlers that the
// runtime's profile serves and receives the events of every page (through WebPage); the rules
// it applies live in small files of their own (the log-in road routers, the console, Escape,
// focus and drag rules).

#include "BrowserEvents.h"
#include "DragGuard.h"
#include "FocusRule.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QWebEngineContextMenuRequest>

#include <memory>

class QWebEngineProfile;
class TBrowserHostCalls;
class TEditMenu;
class TDesktopMediaScheme;
class TRequestInterceptor;
class TFileScheme;
class TFileResourceScheme;
class TDownloadHost;

class TChromiumInfo : public QObject, public TBrowserEvents {
    Q_OBJECT
public:
    explicit TChromiumInfo(QObject* parent = nullptr);
    ~TChromiumInfo() override;

    // Registers the handlers of "local", "localres" and the "desktop-media" host on profile, and
    // the interceptor of its requests (local copies of server images, the silent log-out watch).
    void RegisterSchemeHandlers(QWebEngineProfile* profile);
    // Files the user chose in this run (file dialog, dragged in): "local" serves them too.
    void AllowChosenFiles(const QStringList& files);
    // Takes the downloads of profile's pages.
    void RegisterDownloads(QWebEngineProfile* profile);
    TDownloadHost* Downloads() const { return FDownloads; }
    // The client around the host; not owned, may be none (then events are only logged).
    void SetHostCalls(TBrowserHostCalls* host);

    // True when browser exists; without it the program cannot go on: the user is told to start
    // it again, and it logs out and ends.
    bool ShowRestartMessage(const QWebEnginePage* browser);

    // Deletes every cookie of every domain of profile.
    static void ClearCookies(QWebEngineProfile* profile);

    // The Escape key in a page: page says whether the focus was in an editable field.
    // True when the key is handled here.
    bool OnEscapeKey(WebPage& page, bool inEditableField);
    // A context menu asked for at point (screen) in page: none of the engine's own; over an
    // editable field the edit menu with the items the field allows.
    void OnContextMenu(WebPage& page, QPoint point, bool editable,
                       QWebEngineContextMenuRequest::EditFlags flags);
    // The native edit menu (its items act on MenuFrame).
    TEditMenu* EditMenu() const { return FEditMenu.get(); }

    // Files (full paths) dragged over a page's view: once per drag guard of the window under the
    // drag, the last drop's paths are forgotten. Never handled here (the drag goes on to the page).
    void OnDragEnter(WebPage& page, const QStringList& files);
    // Files (full paths) dropped on a page's view: only a drop is the user's pick, kept for the
    // page to ask for as its drop handler runs and served by "local". Never handled here.
    void OnDrop(WebPage& page, const QStringList& files);

    // A page's view is about to take the keyboard focus: true keeps the focus away from it.
    bool OnSetFocus(WebPage& page, TFocusSource source);
    // A page's view took the keyboard focus.
    void OnGotFocus(WebPage& page);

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

    int CursorX = -1;
    int CursorY = -1;

private:
    void RouteMainLoadEndOf(WebPage& page, const QUrl& url, int httpStatus);
    void StopLoginWithBox(const QString& text);
    void PopupLoadEnd(WebPage& page);
    // The server logged the user out: log out, then the box saying so.
    void OnSilentLogout();

    TFileScheme* FFileScheme = nullptr;
    TFileResourceScheme* FFileResourceScheme = nullptr;
    TDesktopMediaScheme* FDesktopMediaScheme = nullptr;
    TRequestInterceptor* FRequestInterceptor = nullptr;
    TDownloadHost* FDownloads = nullptr;
    TBrowserHostCalls* FHost = nullptr;
    QStringList FChosenFiles;
    TDragGuard FMainDragGuard;
    std::unique_ptr<TEditMenu> FEditMenu;
};

extern TChromiumInfo* ChromiumInfo;
