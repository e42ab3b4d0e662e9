#pragma once
// Helpers of the browser tests: wait on the event loop, run a script and wait for its value.

#include "EventLoopWait.h"

#include <QVariant>
#include <QWebEnginePage>

#include <optional>

inline QVariant RunScript(QWebEnginePage& page, const QString& script) {
    std::optional<QVariant> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value; });
    WaitFor([&] { return result.has_value(); });
    return result.value_or(QVariant(QStringLiteral("<no answer>")));
}
