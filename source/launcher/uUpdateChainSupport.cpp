/*
 * Small shared helpers that write event lines to the log, join box texts and turn a finished
 * network reply into a failure text.
 */
#include "uUpdateChainSupport.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "uGlobal.h"
#include "uLauncherTexts.h"

namespace update_chain {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString Crlf() {
    return QStringLiteral("\r\n");
}

QString Subject(int textId, const QString& subject) {
    return LauncherText(textId) + " : " + subject;
}

QString ReplyFailure(QNetworkReply* reply) {
    // Without any HTTP answer the attribute is empty and reads as 0, so a refused connection ends
    // in "(0)".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        return QStringLiteral("%1 (%2)").arg(reply->errorString()).arg(status);
    }
    if (status >= 400) {
        return QStringLiteral("HTTP status %1").arg(status);
    }
    return {};
}

}  // namespace update_chain
