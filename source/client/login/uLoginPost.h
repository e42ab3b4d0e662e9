#pragma once
// The log-in form as the main browser's main frame loads it: a POST of the exact body bytes.

#include <QByteArray>
#include <QUrl>
#include <QWebEngineHttpRequest>

// Content type of a form; the answer is never taken from a cache.
QWebEngineHttpRequest LoginPostRequest(const QUrl& url, const QByteArray& body);
