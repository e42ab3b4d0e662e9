#include "uPageCallbacks.h"

#include "JsString.h"

#include <QWebEnginePage>

namespace {

QString Literal(const TJsArg& arg) {
    if (const auto* text = std::get_if<QString>(&arg)) {
        return JsString(*text);
    }
    if (const auto* flag = std::get_if<bool>(&arg)) {
        return JsBool(*flag);
    }
    return QString::number(std::get<qint64>(arg));
}

}  // namespace

QString BuildPageCallback(const QString& name, const QList<TJsArg>& args) {
    QStringList literals;
    for (const TJsArg& arg : args) {
        literals << Literal(arg);
    }
    return QStringLiteral("window.") + name + u'(' + literals.join(u',') + QStringLiteral(");");
}

void TPageCallbacks::Call(const QString& name, const QList<TJsArg>& args) {
    if (FMainPage) {
        FMainPage->runJavaScript(BuildPageCallback(name, args));
    }
}
