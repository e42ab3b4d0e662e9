#pragma once
// THttpCli: one asynchronous HTTP client of the data module, with the settings every client of
// the client program shares (agent, accept header, no cache, HTTP/1.1, at most 5 redirects, no
// proxy, verified TLS, plain http on loopback only to the user's own server). One request at a
// time: a new request or Abort ends the running one, whose caller hears of it with error code
// httperrAborted; a reply that arrives for an ended request is dropped.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The error codes of a finished request. A request that got an HTTP reply, whatever its status,
// has no error.
enum THttpErrorCode : int {
    httperrNone = 0,
    httperrFailed = 1,   // no reply: refused, reset, TLS refused, name unknown, reply too large
    httperrTimeout = 2,  // nothing arrived within the time-out
    httperrAborted = 3,  // ended by the client itself
};

struct THttpResult {
    int ErrorCode = httperrNone;
    int StatusCode = 0;  // 0 when no reply came
    QString ReasonPhrase;
    QByteArray Body;
    QString ErrorText;
    QString Url;
};

class THttpCli : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(const THttpResult&)>;

    // A reply body larger than this ends the request as failed.
    static constexpr qint64 MaxBodyBytes = 8 * 1024 * 1024;

    THttpCli(QString name, int timeoutMs, QObject* parent = nullptr);
    ~THttpCli() override;

    void Get(const QString& url, TDone done);
    // A form post: content type "application/x-www-form-urlencoded".
    void Post(const QString& url, const QByteArray& body, TDone done);
    // Ends the running request, if any; its caller gets httperrAborted at once.
    void Abort();
    bool IsBusy() const { return FReply != nullptr; }

    const QString& Name() const { return FName; }
    int TimeoutMs() const { return FTimeoutMs; }
    // Free for the owner: the data module keeps its attempt counter here.
    int Tag = 0;

private:
    bool RefuseForeignLoopback(const QString& url, TDone& done);
    void Start(QNetworkReply* reply, TDone done);
    void Finish(quint64 attempt);
    void Deliver(const THttpResult& result);

    QString FName;
    int FTimeoutMs;
    QNetworkAccessManager* FManager;
    QNetworkReply* FReply = nullptr;
    TDone FDone;
    quint64 FAttempt = 0;
    bool FTooLarge = false;
};
