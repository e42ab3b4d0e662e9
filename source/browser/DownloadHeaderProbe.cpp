/*
 * Sends a HEAD request and waits for the answer in a nested event loop. Attach has to run first,
 * because the network manager's cookie jar is filled from the profile's cookie signals.
 */
#include "DownloadHeaderProbe.h"

#include <QEventLoop>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

TDownloadHeaderProbe::TDownloadHeaderProbe(QObject* parent) : QObject(parent) {}

void TDownloadHeaderProbe::Attach(QWebEngineProfile* profile) {
    QWebEngineCookieStore* store = profile->cookieStore();
    QNetworkCookieJar* jar = FNetwork.cookieJar();
    connect(store, &QWebEngineCookieStore::cookieAdded, jar,
            [jar](const QNetworkCookie& cookie) { jar->insertCookie(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, jar,
            [jar](const QNetworkCookie& cookie) { jar->deleteCookie(cookie); });
    // Called after both connections, since the cookies already stored arrive through cookieAdded
    // too.
    store->loadAllCookies();
}

QString TDownloadHeaderProbe::ContentDisposition(const QUrl& url,
                                                 std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    QNetworkReply* reply = FNetwork.head(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With loop as its context the timer dies when this method returns, so it cannot abort a
    // deleted reply. The abort emits finished, which ends the loop.
    QTimer::singleShot(timeout, &loop, [reply] { reply->abort(); });
    if (!reply->isFinished()) {
        // User input is held back until the answer is there.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QString header = reply->error() == QNetworkReply::NoError
                               ? QString::fromUtf8(reply->rawHeader("Content-Disposition"))
                               : QString();
    reply->deleteLater();
    return header;
}
