/*
 * Looks each text up under its number written in decimal and passes the caller's default along
 * with it.
 */
#include "uLoginTexts.h"

#include "uPlugin_lang.h"

QString LoginText(int id, const QString& fallback) {
    return GetPluginLangStr(QString::number(id), fallback);
}

QString FillPlaceholder(QString text, const QString& value) {
    return text.replace(QStringLiteral("%s"), value);
}

QString LoginBoxCaption() {
    return LoginText(1000, QStringLiteral("제플로 메신저"));
}
