/*
 * Runs a request through one path: Get and Post end whatever is running, build the request with
 * the shared settings, and either refuse the address or hand the new reply to Start. Start ties
 * the reply's signals to an attempt number, and Finish turns the finished reply into a
 * THttpResult. Results reach the caller through Deliver, which empties FDone first. FAttempt grows
 * with each start, refusal and abort, so a late signal or queued refusal with an older number is
 * ignored. FReply is set only while a reply is awaited, which is what IsBusy reads.
 */
#include "uHttpCli.h"

#include "uCommon_loopback.h"
#include "uGlobal.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

const QByteArray UserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/43.0.2357.124 Safari/537.36";
const QByteArray AcceptTypes =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "text/html,application/xhtml+xml,application/xml, application/json, */*";

QNetworkRequest MakeRequest(const QString& url, int timeoutMs) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setRawHeader("Accept", AcceptTypes);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects from http to http, http to https and https to https are followed; one from https
    // down to http is not.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // This limits silence, not total duration: Qt cancels the transfer when no bytes move for
    // timeoutMs, so a slow but steady download may last longer.
    request.setTransferTimeout(timeoutMs);
    // The server's certificate chain is verified against the system's authorities; a chain that
    // does not verify refuses the connection.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setPeerVerifyDepth(9);
    request.setSslConfiguration(tls);
    return request;
}

}  // namespace

THttpCli::THttpCli(QString name, int timeoutMs, QObject* parent)
    : QObject(parent),
      FName(std::move(name)),
      FTimeoutMs(timeoutMs),
      FManager(new QNetworkAccessManager(this)) {
    FManager->setProxy(QNetworkProxy::NoProxy);
}

THttpCli::~THttpCli() {
    if (FReply != nullptr) {
        // abort() emits finished at once, so the signals are cut first to keep Finish from running
        // during destruction. The waiting callback is dropped without being called.
        FReply->disconnect(this);
        FReply->abort();
    }
}

void THttpCli::Get(const QString& url, TDone done) {
    Abort();
    // done is moved from only when the request is refused, so after a false answer it is still
    // whole and can go on to Start.
    if (RefuseForeignLoopback(url, done)) {
        return;
    }
    Start(FManager->get(MakeRequest(url, FTimeoutMs)), std::move(done));
}

void THttpCli::Post(const QString& url, const QByteArray& body, TDone done) {
    Abort();
    if (RefuseForeignLoopback(url, done)) {
        return;
    }
    QNetworkRequest request = MakeRequest(url, FTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    Start(FManager->post(request, body), std::move(done));
}

// Plain http on this machine goes only to the user's own server: another user's fails the
// request, as a refused connection would, after the caller's call has returned.
bool THttpCli::RefuseForeignLoopback(const QString& url, TDone& done) {
    if (!TCommonClass::IsForeignLoopbackServer(QUrl(url))) {
        return false;
    }
    FDone = std::move(done);
    const quint64 attempt = ++FAttempt;
    // The refusal waits for the event loop. It is dropped if another request has taken a newer
    // attempt number by then, or if this object is gone.
    QTimer::singleShot(0, this, [this, attempt, url] {
        if (attempt != FAttempt) {
            return;
        }
        THttpResult result;
        result.ErrorCode = httperrFailed;
        result.ErrorText = QStringLiteral("not this user's server");
        result.Url = url;
        Deliver(result);
    });
    return true;
}

void THttpCli::Start(QNetworkReply* reply, TDone done) {
    FReply = reply;
    FDone = std::move(done);
    FTooLarge = false;
    const quint64 attempt = ++FAttempt;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, attempt](qint64 received, qint64) {
                if (attempt == FAttempt && received > MaxBodyBytes && !FTooLarge) {
                    // The flag must be set before abort(), which runs Finish synchronously and
                    // relies on it. The limit is 8,388,608 bytes: exactly that many pass, one more
                    // ends the request.
                    FTooLarge = true;
                    FReply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [this, attempt] { Finish(attempt); });
}

void THttpCli::Finish(quint64 attempt) {
    if (attempt != FAttempt || FReply == nullptr) {
        return;
    }
    QNetworkReply* reply = FReply;
    // Cleared before Deliver, so the callback finds the client idle and may start another request.
    // The reply is emitting its signal at this point, hence deleteLater instead of delete.
    FReply = nullptr;
    reply->deleteLater();

    THttpResult result;
    result.Url = reply->url().toString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested first because an oversized reply usually has a valid status too, and would otherwise
    // be delivered as a success with a cut-off body.
    if (FTooLarge) {
        result.ErrorCode = httperrFailed;
        result.ErrorText = QStringLiteral("reply larger than %1 bytes").arg(MaxBodyBytes);
    } else if (status.isValid()) {
        // An HTTP reply arrived: an error status is the caller's to judge, not a failure here.
        result.StatusCode = status.toInt();
        result.ReasonPhrase = QString::fromLatin1(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        result.Body = reply->readAll();
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Only the transfer time-out cancels a reply this client still listens to.
        result.ErrorCode = httperrTimeout;
        result.ErrorText = QStringLiteral("no answer within %1 ms").arg(FTimeoutMs);
    } else {
        result.ErrorCode = httperrFailed;
        result.ErrorText = reply->errorString();
    }
    Deliver(result);
}

// The old caller's callback runs inside this call, before it returns. Signals are disconnected
// before abort(), so Finish cannot deliver a second result for the same request.
void THttpCli::Abort() {
    if (FReply == nullptr) {
        return;
    }
    ++FAttempt;
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    THttpResult result;
    result.ErrorCode = httperrAborted;
    result.ErrorText = QStringLiteral("aborted");
    result.Url = reply->url().toString();
    Deliver(result);
}

void THttpCli::Deliver(const THttpResult& result) {
    // The callback may start the next request, which replaces FDone.
    TDone done = std::move(FDone);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly; this keeps
    // a callback from running twice.
    FDone = nullptr;
    if (done) {
        done(result);
    }
}
