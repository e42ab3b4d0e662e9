#pragma once
// TBridge: the native end of the bridge functions. Pages it is attached to carry their calls
// here through prompt(); immediate functions are answered within the call, forwarded ones are
// answered true and carried out afterwards, one at a time, in arrival order.

#include "uBridgeCall.h"
#include "uBridgeImmediate.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWebEnginePage;

// A page's prompt hook: std::nullopt for an ordinary prompt of the page (the host shows its
// dialog), else the text to answer.
using TPromptAnswerer = std::function<std::optional<QString>(
    const QUrl& securityOrigin, const QString& message, const QString& defaultValue)>;

class TBridge : public QObject {
    Q_OBJECT
public:
    explicit TBridge(QObject* parent = nullptr);

    void SetHost(TBridgeHost host) { FHost = std::move(host); }
    // For the members a higher layer answers after the bridge was made.
    TBridgeHost& Host() { return FHost; }
    // The idle time the client measures (seconds without input).
    void SetIdleSeconds(std::function<int()> idleSeconds) {
        FHost.IdleSeconds = std::move(idleSeconds);
    }
    // Carries out forwarded calls; until one is set, each call is only logged.
    void SetForwardedExecutor(std::function<void(const TBridgeMessage&)> executor) {
        FExecutor = std::move(executor);
    }

    // The private prompt message that marks a bridge call (random for each run).
    const QString& Marker() const { return FMarker; }

    // Gives page the bridge script (replacing an older copy) and returns the hook its prompts
    // go through. Forwarded calls of a page that does not carry them out are answered true and
    // dropped.
    TPromptAnswerer Attach(QWebEnginePage* page, bool carriesForwarded = true);
    // Re-makes the script of every attached page when the web application's addresses changed
    // since it was made; documents loaded from then on see the new set.
    void RefreshScripts();

    // The answer to one prompt: std::nullopt when message is not the marker; the empty text
    // for a refused or unhandled call (the page gets undefined); else the value as JSON [v].
    std::optional<QString> AnswerPrompt(const QUrl& securityOrigin, const QString& message,
                                        const QString& defaultValue, bool carriesForwarded = true);
    // A forwarded call the top page could only log (prompt is refused while a page unloads;
    // the script takes this road only there) is queued when pageUrl, the address of the page's
    // main frame, has a bridge origin. True for every line that carries the marker (also the
    // browser's own notice of the refused prompt): such a line goes no further.
    bool TakeConsoleCall(const QUrl& pageUrl, const QString& message);

private:
    void Queue(const TBridgeMessage& message);
    void RunNext();

    QString FMarker;
    QStringList FScriptOrigins;  // the origins the attached pages' script was made with
    TBridgeHost FHost;
    std::function<void(const TBridgeMessage&)> FExecutor;
    QQueue<TBridgeMessage> FQueue;
    QList<QPointer<QWebEnginePage>> FPages;
};

// The log line of a forwarded call that nothing carries out (a name no table holds, or a page
// without an executor).
void LogForwardedCallUnhandled(const QString& name);

// The name of the bridge script in a page's script collection.
inline constexpr char BridgeScriptName[] = "nemrix-bridge";
