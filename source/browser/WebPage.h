#pragma once
// WebPage: the one page class of the client. Every event of a page arrives here and is handed,
// unchanged in meaning, to the browser event host (TBrowserEvents); the rules live there.
// acceptNavigationRequest is the single gate for navigation. The bridge plugs in through the
// prompt answerer (tried first for every prompt()) and the window creator (window.open).

#include "BrowserEvents.h"

#include <QWebEnginePage>

#include <functional>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEngineProfile;

// Which browser of the client a page is: the main browser, a popup of a known kind, or another.
enum class TBrowserRole { Other, Main, Popup };

class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers a prompt() of the page; std::nullopt when the call is not the answerer's, and the
    // host's prompt dialog is shown instead.
    using PromptAnswerer = std::function<std::optional<QString>(
        const QUrl& securityOrigin, const QString& msg, const QString& defaultValue)>;
    // Makes the page of a window the page opens; nullptr refuses the window.
    using WindowCreator = std::function<QWebEnginePage*(QWebEnginePage::WebWindowType)>;

    explicit WebPage(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~WebPage() override;

    void setPromptAnswerer(PromptAnswerer answerer);
    void setWindowCreator(WindowCreator creator);
    // The host that receives this page's events; not owned, may be none.
    void setEventHost(TBrowserEvents* host);

    void setRole(TBrowserRole role, int popupKind = 0);
    // The direct name of the window that shows a popup's page ("chat:1234"); empty for others.
    void setDirectName(const QString& name) { FDirectName = name; }
    const QString& directName() const { return FDirectName; }
    TBrowserRole role() const { return FRole; }
    // The popup's kind (0: not a known web-view window); meaningful for popups only.
    int popupKind() const { return FPopupKind; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRenderProcessTerminated(RenderProcessTerminationStatus status, int exitCode);

    PromptAnswerer FPromptAnswerer;
    WindowCreator FWindowCreator;
    TBrowserEvents* FEvents = nullptr;
    TBrowserRole FRole = TBrowserRole::Other;
    int FPopupKind = 0;
    QString FDirectName;
};
