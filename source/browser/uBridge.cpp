/*
 * Answers the calls that web pages make to native code, recognising them by a random marker that
 * is also written into the script each attached page gets. Attach installs that script and returns
 * a hook leading into AnswerPrompt, where an immediate call is computed before prompt() returns
 * and a forwarded one is packed and queued for the event loop. TakeConsoleCall feeds the same
 * queue from console lines. The marker stays fixed for the life of the bridge, so scripts
 * installed at different times keep working, and the origins are read afresh for each call instead
 * of trusting the list in the script.
 */
#include "uBridge.h"

#include "uBridgeScript.h"
#include "uGlobal.h"
#include "uProductInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <exception>

namespace {

// Four 32-bit random values make 32 hex digits. Each is padded to eight digits, so 0x1f becomes
// 0000001f and the marker has a fixed length.
QString NewMarker() {
    QString marker = QStringLiteral("nemrix-bridge:");
    for (int i = 0; i < 4; ++i) {
        marker +=
            QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    }
    return marker;
}

QString FunctionName(const TBridgeCall& call) {
    return QString::fromLatin1(call.Function->Name.data(), qsizetype(call.Function->Name.size()));
}

// The value is wrapped in an array because a QJsonDocument holds only an array or an object at its
// top: true becomes [true].
QString AnswerText(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

void InstallScript(QWebEnginePage* page, const QString& source) {
    QWebEngineScriptCollection& scripts = page->scripts();
    // The collection accepts several scripts of one name, so an old copy left in place would run
    // beside the new one. find returns its own list, which the removals do not disturb.
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(BridgeScriptName))) {
        scripts.remove(old);
    }
    QWebEngineScript script;
    script.setName(QString::fromLatin1(BridgeScriptName));
    // Document creation comes before the page's own scripts run, and the main world is the one
    // those scripts share, so they find the bridge functions from their first line.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(source);
    scripts.insert(script);
}

}  // namespace

TBridge::TBridge(QObject* parent) : QObject(parent), FMarker(NewMarker()) {}

TPromptAnswerer TBridge::Attach(QWebEnginePage* page, bool carriesForwarded) {
    // This must come first: it brings FScriptOrigins up to date, and the next line builds the
    // page's script from it.
    RefreshScripts();
    InstallScript(page, BridgeScriptSource(FMarker, FScriptOrigins));
    FPages.removeAll(nullptr);
    if (!FPages.contains(page)) {
        FPages << page;
    }
    // The hook may outlive the bridge. The QPointer is null then, and the prompt is treated as an
    // ordinary one.
    return [bridge = QPointer<TBridge>(this), carriesForwarded](
               const QUrl& origin, const QString& message,
               const QString& value) -> std::optional<QString> {
        if (!bridge) {
            return std::nullopt;
        }
        return bridge->AnswerPrompt(origin, message, value, carriesForwarded);
    };
}

void TBridge::RefreshScripts() {
    const QStringList origins = BridgeOrigins(ProductUrlInfo);
    if (origins == FScriptOrigins) {
        return;
    }
    FScriptOrigins = origins;
    const QString source = BridgeScriptSource(FMarker, origins);
    FPages.removeAll(nullptr);
    for (const QPointer<QWebEnginePage>& page : FPages) {
        InstallScript(page, source);
    }
}

std::optional<QString> TBridge::AnswerPrompt(const QUrl& securityOrigin, const QString& message,
                                             const QString& defaultValue, bool carriesForwarded) {
    // Only this first test may return nullopt. Once the marker has matched, each failure answers
    // with the empty text, so the host never shows a dialog holding a bridge message.
    if (message != FMarker) {
        return std::nullopt;
    }
    if (!IsBridgeOrigin(securityOrigin, BridgeOrigins(ProductUrlInfo))) {
        return QString();
    }
    const std::optional<TBridgeCall> call = ParseBridgeCall(defaultValue);
    if (!call) {
        return QString();
    }
    switch (call->Function->Kind) {
        case TBridgeKind::NoOp:
            return QString();
        case TBridgeKind::Forwarded:
            if (carriesForwarded) {
                Queue(PackForwarded(*call));
            }
            return AnswerText(true);
        case TBridgeKind::Immediate:
            // AnswerImmediate throws for a name without an answer. Catching it here keeps the
            // exception from passing up through the engine's prompt callback.
            try {
                return AnswerText(AnswerImmediate(*call, FHost));
            } catch (const std::exception& error) {
                LogThread->Log(QStringLiteral("EVENT"),
                               QStringLiteral("Execute : ") + FunctionName(*call) +
                                   QStringLiteral(" Error : ") + QString::fromUtf8(error.what()));
                return QString();
            }
    }
    return QString();
}

bool TBridge::TakeConsoleCall(const QUrl& pageUrl, const QString& message) {
    if (!message.contains(FMarker)) {
        return false;
    }
    // The call text follows the marker after one line feed. A line with the marker elsewhere is
    // swallowed but not parsed.
    const QString prefix = FMarker + u'\n';
    if (message.startsWith(prefix) && IsBridgeOrigin(pageUrl, BridgeOrigins(ProductUrlInfo))) {
        const auto call = ParseBridgeCall(message.mid(prefix.size()));
        // An immediate call is ignored here, since a console line has no way to carry an answer
        // back.
        if (call && call->Function->Kind == TBridgeKind::Forwarded) {
            Queue(PackForwarded(*call));
        }
    }
    return true;
}

void TBridge::Queue(const TBridgeMessage& message) {
    FQueue.enqueue(message);
    // Each message posts one RunNext. The queued connection makes it run from the event loop even
    // on the same thread, so the page has its answer before the work starts.
    QMetaObject::invokeMethod(this, &TBridge::RunNext, Qt::QueuedConnection);
}

void TBridge::RunNext() {
    if (FQueue.isEmpty()) {
        return;
    }
    // The message leaves the queue before it is executed, so an executor that runs a nested event
    // loop lets the next RunNext take the following message, not this one again.
    const TBridgeMessage message = FQueue.dequeue();
    if (FExecutor) {
        FExecutor(message);
    } else {
        LogForwardedCallUnhandled(message.Name);
    }
}

void LogForwardedCallUnhandled(const QString& name) {
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("ProcessMessageReceived: ") + name +
                                                QStringLiteral(" : no handler"));
}
