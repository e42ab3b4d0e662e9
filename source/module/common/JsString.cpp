#include "JsString.h"

QString JsString(const QString& text) {
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                literal += QLatin1String("\\\\");
                break;
            case '"':
                literal += QLatin1String("\\\"");
                break;
            case '\n':
                literal += QLatin1String("\\n");
                break;
            case '\r':
                literal += QLatin1String("\\r");
                break;
            default:
                // Control characters and U+2028/U+2029 would end or break the literal in older
                // script engines; "</script>" needs no care because the text never enters HTML.
                if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
                    literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    literal += c;
                }
        }
    }
    literal += QLatin1Char('"');
    return literal;
}

QString JsBool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
