#pragma once
// The log-in view's notice browser: a page the user only looks at. The view takes no input and
// has no context menu; the page's dialogs are refused and its console is swallowed; a window it
// opens is not made, its address goes to the user's browser instead. A page that loads with
// text shows the notice panel; a blank one keeps it out of sight.

#include "BrowserEvents.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QWebEngineProfile;

class TLoginNoticeBrowser : public QObject, public TBrowserEvents {
    Q_OBJECT
public:
    struct Ports {
        std::function<void(const QString&)> Log;
        std::function<void(bool shown)> ShowPanel;
        std::function<void(const QUrl&)> OpenOutside;
    };

    TLoginNoticeBrowser(QWebEngineProfile* profile, Ports ports, QObject* parent = nullptr);
    ~TLoginNoticeBrowser() override;

    WebPage& Page() const { return *FPage; }
    // The view, made once; its owner is the widget it is placed in.
    QWebEngineView* View() const { return FView; }

    void OnLoadStart(WebPage& page, const QUrl& url) override;
    void OnLoadEnd(WebPage& page, const QUrl& url, int httpStatus) override;
    void OnLoadError(WebPage& page, const QUrl& url, int errorCode,
                     const QString& errorText) override;
    void OnConsoleMessage(WebPage&, const QString&, const QString&, int) override {}
    void OnRenderProcessTerminated(WebPage&) override {}
    bool OnBeforeBrowse(WebPage& page, const QUrl& url, QWebEnginePage::NavigationType type,
                        bool isMainFrame) override;
    bool OnJsDialog(WebPage&, TJsDialogKind, const QString&) override { return false; }
    std::optional<bool> OnBeforeUnloadDialog(WebPage&, const QString&) override { return true; }

private:
    QWebEnginePage* HoldPopup();

    Ports FPorts;
    std::unique_ptr<WebPage> FPage;
    QPointer<QWebEngineView> FView;
};
