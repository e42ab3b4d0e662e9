#pragma once
// The bounds of what the tray is given: the icon index and the lengths of the tip, the balloon
// text and the balloon title (the notification area's fields are fixed in size).

#include <QString>

constexpr int TrayTipMaxLength = 127;
constexpr int TrayBalloonTextMaxLength = 255;
constexpr int TrayBalloonTitleMaxLength = 63;

// An index outside the icon list (or above 255) becomes the offline icon 0.
int ClampTrayIconIndex(int index, int iconCount);

// The tip: the text itself when tipAsIs, else the product caption, " - " and the text; cut to
// the tip's length.
QString ComposeTrayTip(bool tipAsIs, const QString& text);

// Balloon icon kinds: 0 none, 1 information, 2 warning, 3 error.
struct TTrayBalloon {
    QString Title;
    QString Text;
    int IconKind = 0;
    int TimeoutMs = 0;
};
// Texts cut to their lengths, an unknown icon kind as none, the seconds as milliseconds.
TTrayBalloon MakeTrayBalloon(const QString& title, const QString& text, int iconKind, int seconds);
