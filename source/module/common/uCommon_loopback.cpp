// Plain http on loopback counts as the user's own server only when the user (or root) listens
// there: another local user's server on the same port is anyone's.

#include "uCommon_loopback.h"
#include "uCommon_network.h"
#include "uGlobal.h"

#include "LoopbackPeer.h"
#include "UserAccount.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

namespace {

constexpr qint64 AnswerLifetimeMs = 500;

struct TAnswer {
    QElapsedTimer Age;
    QString Refusal;  // empty: no other user listens there
};

// Why the server at host:port is not the user's own; empty when it is (or nothing listens).
QString RefusalFor(const QString& host, int port) {
    const uid_t self = platform::user::effectiveUid();
    const QString name = host.toLower();
    const QStringList addresses =
        name == u"localhost" ? QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("::1")}
                             : QStringList{name};
    QStringList foreign;
    for (const QString& address : addresses) {
        std::string error;
        const auto owners = platform::peer::findListenerOwners(address.toStdString(), port, error);
        if (!owners) {
            return QString::fromStdString(error);
        }
        for (const uid_t owner : *owners) {
            if (owner != self && owner != 0) {
                foreign << QString::number(owner);
            }
        }
    }
    if (foreign.isEmpty()) {
        return {};
    }
    foreign.removeDuplicates();
    return QStringLiteral(
               "a server of another user (uid %1) listens on %2:%3, not this user's (uid %4)")
        .arg(foreign.join(u','), host, QString::number(port), QString::number(self));
}

QMutex AnswersLock;
QHash<QString, TAnswer> Answers;

}  // namespace

void TCommonClass::ForgetLoopbackAnswers() {
    const QMutexLocker locked(&AnswersLock);
    for (TAnswer& answer : Answers) {
        answer.Age.invalidate();
    }
}

bool TCommonClass::IsForeignLoopbackServer(const QUrl& address) {
    if (address.scheme().toLower() != u"http" || !IsLoopbackHost(address.host())) {
        return false;
    }
    const int port = address.port(80);
    const QString key = address.host().toLower() + u' ' + QString::number(port);
    const QMutexLocker locked(&AnswersLock);
    TAnswer& answer = Answers[key];
    if (answer.Age.isValid() && !answer.Age.hasExpired(AnswerLifetimeMs)) {
        return !answer.Refusal.isEmpty();
    }
    const QString refusal = RefusalFor(address.host(), port);
    if (!refusal.isEmpty() && refusal != answer.Refusal) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("Loopback server not trusted: ") + refusal);
    }
    answer.Refusal = refusal;
    answer.Age.start();
    return !refusal.isEmpty();
}
