/*
 * Turns a native event into the text of a JavaScript call, wraps it in a test of the document's
 * origin and hands it to the page. The origin is checked twice: here against the page's address,
 * and again inside the script, because the page may have moved on before the script runs.
 */
#include "uPageCallbacks.h"

#include "JsString.h"
#include "uBridgeScript.h"
#include "uProductInfo.h"

#include <QWebEnginePage>

namespace {

QString Literal(const TJsArg& arg) {
    if (const auto* text = std::get_if<QString>(&arg)) {
        return JsString(*text);
    }
    if (const auto* flag = std::get_if<bool>(&arg)) {
        return JsBool(*flag);
    }
    // The number is the only alternative left, so std::get cannot throw here.
    return QString::number(std::get<qint64>(arg));
}

// "scheme://host:port" as location.origin writes it: the scheme's default port left out, an IPv6
// host in brackets.
QString LocationOrigin(const QString& origin) {
    const QUrl url(origin);
    const QString scheme = url.scheme();
    // port() is -1 when the origin names none. Port 443 of https is left out, while 8443 is
    // written.
    const int port = url.port();
    const bool defaultPort =
        (scheme == u"https" && port == 443) || (scheme == u"http" && port == 80);
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    return scheme + QStringLiteral("://") + host +
           (defaultPort || port < 0 ? QString() : u':' + QString::number(port));
}

}  // namespace

QString BuildPageCallback(const QString& name, const QList<TJsArg>& args) {
    QStringList literals;
    for (const TJsArg& arg : args) {
        literals << Literal(arg);
    }
    // The name is inserted as it stands; only arguments are turned into literals. Name f with 5
    // and 7 gives "window.f(5,7);".
    return QStringLiteral("window.") + name + u'(' + literals.join(u',') + QStringLiteral(");");
}

QString GuardedPageScript(const QString& script, const QStringList& origins) {
    // Only === and the unforgeable location: a foreign page may have replaced every prototype.
    QStringList tests;
    for (const QString& origin : origins) {
        tests << QStringLiteral("window.location.origin === ") + JsString(LocationOrigin(origin));
    }
    // With no origins the condition is false and the script never runs. The line breaks keep a
    // trailing line comment in the script from swallowing the closing brace.
    return QStringLiteral("if (") +
           (tests.isEmpty() ? QStringLiteral("false") : tests.join(" || ")) +
           QStringLiteral(") {\n") + script + QStringLiteral("\n}");
}

bool RunInApplicationPage(QWebEnginePage* page, const QString& script) {
    const QStringList origins = BridgeOrigins(ProductUrlInfo);
    if (!page || !IsBridgeOrigin(page->url(), origins)) {
        return false;
    }
    // Runs asynchronously, so true means the script was handed over, not that it has run.
    page->runJavaScript(GuardedPageScript(script, origins));
    return true;
}

void TPageCallbacks::Call(const QString& name, const QList<TJsArg>& args) {
    RunInApplicationPage(FMainPage, BuildPageCallback(name, args));
}
