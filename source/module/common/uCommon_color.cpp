// Colours as "#RRGGBB" texts.

#include "uCommon_color.h"

#include <array>

QString TCommonClass::ColorToHex(const QColor& color) {
    return QString::asprintf("#%02X%02X%02X", color.red(), color.green(), color.blue());
}

QColor TCommonClass::HexToColor(const QString& text, const QColor& defaultColor) {
    if (!text.startsWith(u'#')) {
        return defaultColor;
    }
    std::array<int, 3> parts{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Two digits per channel: "#FF8000" gives 255, 128, 0. "#FFF" splits into "FF", "F" and an
        // empty piece, which fails to parse and selects the default; characters after the seventh
        // are ignored.
        parts[i] = text.mid(1 + 2 * i, 2).toInt(&ok, 16);
        if (!ok) {
            return defaultColor;
        }
    }
    return QColor(parts[0], parts[1], parts[2]);
}
