/*
 * Decides from a console message's text and origin whether it is logged and whether it ends the
 * log-in.
 */
#include "ConsoleRule.h"

#include "uBridgeScript.h"
#include "uCommon_text.h"

QString ConsoleSourceName(const QString& source) {
    const QString name = TCommonClass::GetUrlLastPart(source);
    // Without a dot indexOf gives -1, and left(-1) returns the whole name; "app.min.js" becomes
    // "app".
    return name.left(name.indexOf(QLatin1Char('.')));
}

TConsoleDecision ApplyConsoleRule(const QString& message, const QString& source, int line,
                                  const QUrl& mainPageUrl, const QStringList& appOrigins) {
    TConsoleDecision decision;
    if (message.contains(QLatin1String("deprecated"))) {
        // This return comes before the log-out test, so a message holding "deprecated" cannot stop
        // the log-in either.
        return decision;
    }
    decision.LogLine = QStringLiteral("Message ") + ConsoleSourceName(source) + QLatin1Char(' ') +
                       QString::number(line) + QStringLiteral(" : ") + message;
    decision.StopLogin = IsBridgeOrigin(mainPageUrl, appOrigins) &&
                         IsBridgeOrigin(QUrl(source), appOrigins) &&
                         message.contains(QLatin1String("Uncaught ReferenceError: ")) &&
                         message.contains(QLatin1String(" is not defined"));
    return decision;
}
