/*
 * Cuts or replaces tray values that are out of bounds instead of rejecting them.
 */
#include "uTrayLimits.h"

#include "uPlugin_lang.h"

int ClampTrayIconIndex(int index, int iconCount) {
    return index < 0 || index >= iconCount || index > 255 ? 0 : index;
}

QString ComposeTrayTip(bool tipAsIs, const QString& text) {
    const QString tip =
        tipAsIs ? text
                : GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")) +
                      QStringLiteral(" - ") + text;
    // The cut comes after the caption is joined on, so a long caption leaves less room for the
    // status text.
    return tip.left(TrayTipMaxLength);
}

TTrayBalloon MakeTrayBalloon(const QString& title, const QString& text, int iconKind, int seconds) {
    // Kind 7 becomes 0, and 5 seconds become 5000 ms.
    return {title.left(TrayBalloonTitleMaxLength), text.left(TrayBalloonTextMaxLength),
            iconKind >= 0 && iconKind <= 3 ? iconKind : 0, seconds * 1000};
}
