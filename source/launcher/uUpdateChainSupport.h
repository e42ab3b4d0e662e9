#pragma once
// What the update chain's files share: the full archive's name, log lines, box texts and the
// reading of a failed answer.

#include <QString>

class QNetworkReply;

namespace update_chain {

inline const QString FullArchiveName = QStringLiteral("_full_.zip");

void LogEvent(const QString& text);
QString Crlf();
// The launcher's text textId followed by " : " and subject.
QString Subject(int textId, const QString& subject);
// A failed answer: a transport error or an HTTP status of 400 or more; empty otherwise.
QString ReplyFailure(QNetworkReply* reply);

}  // namespace update_chain
