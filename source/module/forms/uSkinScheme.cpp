/*
 * Builds a full colour scheme from a list of strings: each of the sixteen positions takes its
 * entry or its default, and the last slot repeats one of them.
 */
#include "uSkinScheme.h"

#include "uCommon_color.h"

const TSchemeDefaults& SkinDefaultColors() {
    static const TSchemeDefaults defaults = {
        QColor(0xfd, 0xfd, 0xfd), QColor(0xf3, 0xf3, 0xf3), QColor(0x2a, 0x31, 0x37),
        QColor(0xec, 0xec, 0xec), QColor(0xcc, 0xcc, 0xcc), QColor(0x16, 0x6b, 0xa4),
        QColor(0xff, 0xff, 0xff), QColor(0x7c, 0xbe, 0xbc), QColor(0xdf, 0xdf, 0xdf),
        QColor(0xbc, 0xbe, 0xc4), QColor(0x2a, 0x31, 0x37), QColor(0x3f, 0x48, 0x52),
        QColor(0x2a, 0x31, 0x37), QColor(0x03, 0x9b, 0xe5), QColor(0x03, 0x9b, 0xe5),
        QColor(0xff, 0xff, 0xff),
    };
    return defaults;
}

TSchemeColors SchemeColorsFrom(const QStringList& entries, const TSchemeDefaults& defaults) {
    TSchemeColors colors;
    for (int i = 0; i < int(defaults.size()); ++i) {
        // With 3 entries, positions 3 to 15 pass an empty string and fall back to their defaults;
        // entries past the sixteenth are ignored.
        const QString entry = i < entries.size() ? entries.at(i).trimmed() : QString();
        colors[i] = TCommonClass::HexToColor(entry, defaults[i]);
    }
    colors[16] = colors[ButtonBgColor];
    return colors;
}
