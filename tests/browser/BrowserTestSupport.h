#pragma once
// Helpers of the browser tests: wait on the event loop, load a page, run a script and wait for
// its value.

#include "EventLoopWait.h"
#include "JsString.h"

#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <optional>

// Whether the load of address succeeded (nothing when it did not end in time). Only the end of
// this load counts: a renderer that died before can still report its own load as failed after
// the next one was asked for, so ends before this load's start are not taken.
inline std::optional<bool> LoadAndWait(QWebEnginePage& page, const QUrl& address) {
    bool started = false;
    std::optional<bool> loaded;
    auto connection = QObject::connect(
        &page, &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                started = started || info.url() == address;
            } else if (started && !loaded) {
                loaded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
            }
        });
    page.load(address);
    WaitFor([&] { return loaded.has_value(); });
    QObject::disconnect(connection);
    return loaded;
}

inline QVariant RunScript(QWebEnginePage& page, const QString& script) {
    std::optional<QVariant> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value; });
    WaitFor([&] { return result.has_value(); });
    return result.value_or(QVariant(QStringLiteral("<no answer>")));
}

// The natural size of the image at src as the page sees it, or "error".
inline QString ImageSize(QWebEnginePage& page, const QString& src) {
    RunScript(page, QStringLiteral("{ window.seen = undefined; const i = new Image();"
                                   "i.onload = () => window.seen = i.naturalWidth + 'x' +"
                                   " i.naturalHeight; i.onerror = () => window.seen = 'error';"
                                   "i.src = %1; }")
                        .arg(JsString(src)));
    // Polled from here, never from inside another wait's loop.
    QString seen;
    for (int i = 0; i < 200 && (seen.isEmpty() || seen == QLatin1String("undefined")); ++i) {
        WaitFor([] { return false; }, 50);
        seen = RunScript(page, QStringLiteral("String(window.seen)")).toString();
    }
    return seen;
}
