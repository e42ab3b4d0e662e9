#pragma once
// What a page reports to the browser event host: one call per page event, already turned into
// the form the host's rules expect (a load that ends with an HTTP error status is a load end
// with that status, not a load error).

#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <optional>

class WebPage;

enum class TJsDialogKind { Alert, Confirm, Prompt };

class TBrowserEvents {
public:
    virtual ~TBrowserEvents() = default;

    virtual void OnLoadStart(WebPage& page, const QUrl& url) = 0;
    // httpStatus: the HTTP status of the main frame's document, 0 for a document without one.
    virtual void OnLoadEnd(WebPage& page, const QUrl& url, int httpStatus) = 0;
    virtual void OnLoadError(WebPage& page, const QUrl& url, int errorCode,
                             const QString& errorText) = 0;
    virtual void OnConsoleMessage(WebPage& page, const QString& message, const QString& source,
                                  int line) = 0;
    virtual void OnRenderProcessTerminated(WebPage& page) = 0;
    // True when the navigation may proceed.
    virtual bool OnBeforeBrowse(WebPage& page, const QUrl& url, QWebEnginePage::NavigationType type,
                                bool isMainFrame) = 0;
    // An alert or prompt returns at once (its box is queued); a confirm returns the user's answer.
    virtual bool OnJsDialog(WebPage& page, TJsDialogKind kind, const QString& message) = 0;
    // The page asks whether it may be left (its unload handler wants it): true to leave, false
    // to stay, std::nullopt to leave the question to the engine's own dialog.
    virtual std::optional<bool> OnBeforeUnloadDialog(WebPage&, const QString&) {
        return std::nullopt;
    }
};
