#include "uSchemeHandlers.h"

#include <QWebEngineUrlRequestJob>

void TNotFoundSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void TDesktopMediaInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (url.scheme() != QLatin1String("http") || url.host() != QLatin1String("desktop-media")) {
        return;
    }
    QUrl target;
    target.setScheme(QString::fromLatin1(DesktopMediaScheme));
    target.setPath(url.path());
    target.setQuery(url.query());
    info.redirect(target);
}
