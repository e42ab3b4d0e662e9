#pragma once
// What a console message of a page does: a log line, and a log-out when a page's script calls a
// function that does not exist.

#include <QString>

#include <optional>

struct TConsoleDecision {
    std::optional<QString> LogLine;  // none: the message is ignored
    bool StopLogin = false;
};

TConsoleDecision ApplyConsoleRule(const QString& message, const QString& source, int line);

// The source's short name: the text after the last "&", "/", "=" or "\", cut before its first
// ".".
QString ConsoleSourceName(const QString& source);
