#pragma once
// Helpers of the browser tests: wait on the event loop, run a script and wait for its value.

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <optional>

// Runs the event loop until done() holds or the limit passes; the result is done().
template <typename Done>
bool WaitFor(Done done, int limitMs = 30000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

inline QVariant RunScript(QWebEnginePage& page, const QString& script) {
    std::optional<QVariant> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value; });
    WaitFor([&] { return result.has_value(); });
    return result.value_or(QVariant(QStringLiteral("<no answer>")));
}
