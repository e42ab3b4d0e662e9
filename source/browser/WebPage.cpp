/*
 * Forwards the engine's callbacks and signals to one event host, passing the page itself so the
 * host can read its role and kind. Without a host, navigation is allowed, alerts and load events
 * are dropped, and ordinary confirms answer false. The answerer, creator, host and role are set
 * after construction and read at the time of each event, so they should be in place before the
 * first load.
 */
#include "WebPage.h"

#include <QCoreApplication>
#include <QWebEngineLoadingInfo>

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::OnLoadingChanged);
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            &WebPage::OnRenderProcessTerminated);
}

WebPage::~WebPage() = default;

void WebPage::setPromptAnswerer(PromptAnswerer answerer) {
    FPromptAnswerer = std::move(answerer);
}

void WebPage::setWindowCreator(WindowCreator creator) {
    FWindowCreator = std::move(creator);
}

// The raw pointer is used at every later event, so the host must outlive the page or be replaced
// with nullptr first.
void WebPage::setEventHost(TBrowserEvents* host) {
    FEvents = host;
}

void WebPage::setRole(TBrowserRole role, int popupKind) {
    FRole = role;
    FPopupKind = popupKind;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return !FEvents || FEvents->OnBeforeBrowse(*this, url, type, isMainFrame);
}

// Returning nullptr refuses the window, which is also what happens while no creator is set.
QWebEnginePage* WebPage::createWindow(WebWindowType type) {
    return FWindowCreator ? FWindowCreator(type) : nullptr;
}

void WebPage::javaScriptAlert(const QUrl&, const QString& msg) {
    if (FEvents) {
        FEvents->OnJsDialog(*this, TJsDialogKind::Alert, msg);
    }
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    // The engine asks the unload question as a confirm with its own fixed text.
    static const QString unloadQuestion = QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
    // The unload question is recognised by its text alone, so the context and source string above
    // must stay identical to the engine's. Otherwise it would be handled as an ordinary confirm
    // below.
    if (msg == unloadQuestion) {
        const std::optional<bool> leave =
            FEvents ? FEvents->OnBeforeUnloadDialog(*this, msg) : std::nullopt;
        // Without a host, or when the host gives no answer, the engine's own dialog asks the user.
        return leave ? *leave : QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    }
    return FEvents && FEvents->OnJsDialog(*this, TJsDialogKind::Confirm, msg);
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                               const QString& defaultValue, QString* result) {
    // result is written only when the answerer takes the call. An empty string is still an answer
    // and returns true; only std::nullopt falls through to the host.
    if (FPromptAnswerer) {
        if (std::optional<QString> answer = FPromptAnswerer(securityOrigin, msg, defaultValue)) {
            *result = std::move(*answer);
            return true;
        }
    }
    // The host's prompt is an information box that is not waited for: the page sees a cancel.
    if (FEvents) {
        FEvents->OnJsDialog(*this, TJsDialogKind::Prompt, msg);
    }
    return false;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                       int lineNumber, const QString& sourceID) {
    if (FEvents) {
        FEvents->OnConsoleMessage(*this, message, sourceID, lineNumber);
    }
}

void WebPage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (!FEvents) {
        return;
    }
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            FEvents->OnLoadStart(*this, info.url());
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            FEvents->OnLoadEnd(*this, info.url(), info.errorCode());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // The document arrived with an HTTP error status: for the host that is a finished load.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                FEvents->OnLoadEnd(*this, info.url(), info.errorCode());
            } else {
                FEvents->OnLoadError(*this, info.url(), info.errorCode(), info.errorString());
            }
            break;
        // A load stopped before it finished is reported as an error, so each start that ends this
        // way still gets a closing event.
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            FEvents->OnLoadError(*this, info.url(), info.errorCode(), info.errorString());
            break;
    }
}

// The reason and exit code are dropped; the host learns only which page lost its process.
void WebPage::OnRenderProcessTerminated(RenderProcessTerminationStatus, int) {
    if (FEvents) {
        FEvents->OnRenderProcessTerminated(*this);
    }
}
