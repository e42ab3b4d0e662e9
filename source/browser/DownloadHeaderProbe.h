#pragma once
// The response headers of a download, read again: the engine hands a download over without its
// headers, so the server's Content-Disposition is asked for with a HEAD request that carries the
// browser profile's cookies.

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

class QWebEngineProfile;

class TDownloadHeaderProbe : public QObject {
    Q_OBJECT
public:
    explicit TDownloadHeaderProbe(QObject* parent = nullptr);

    // Mirrors the cookies of profile from now on (and the ones it holds already).
    void Attach(QWebEngineProfile* profile);

    // The Content-Disposition url answers a HEAD request with; empty when the server does not
    // answer within timeout or names none. Runs the event loop while it waits.
    QString ContentDisposition(const QUrl& url,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    QNetworkAccessManager FNetwork;
};
