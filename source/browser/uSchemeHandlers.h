#pragma once
// Handlers of the custom schemes and the redirection of the "desktop-media" host under "http",
// which Qt WebEngine does not let a handler own directly.

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

// The private scheme that "http://desktop-media/..." is redirected to.
inline constexpr char DesktopMediaScheme[] = "nemrix-desktop-media";

// Answers every request with "not found".
class TNotFoundSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

class TDesktopMediaInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
