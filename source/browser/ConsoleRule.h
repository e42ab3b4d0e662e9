#pragma once
// What a console message of a page does: a log line, and a log-out when the web application's
// script calls a function that does not exist.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct TConsoleDecision {
    std::optional<QString> LogLine;  // none: the message is ignored
    bool StopLogin = false;
};

// mainPageUrl: the address of the main browser's page when the message is that browser's, else
// empty. Only the web application's own script there (page and source on one of appOrigins)
// can log the user out.
TConsoleDecision ApplyConsoleRule(const QString& message, const QString& source, int line,
                                  const QUrl& mainPageUrl, const QStringList& appOrigins);

// The source's short name: the text after the last "&", "/", "=" or "\", cut before its first
// ".".
QString ConsoleSourceName(const QString& source);
