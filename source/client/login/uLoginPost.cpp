/*
 * Builds the form POST with its body bytes unchanged, since they are already URL-encoded by the
 * caller.
 */
#include "uLoginPost.h"

QWebEngineHttpRequest LoginPostRequest(const QUrl& url, const QByteArray& body) {
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setHeader("Cache-Control", "no-cache");
    request.setPostData(body);
    return request;
}
