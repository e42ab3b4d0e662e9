#pragma once
// Colour schemes of skinned windows: 16 colours read from "#rrggbb" entries joined by ":",
// with a default for every position, plus a seventeenth value equal to entry 5.

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>

constexpr int SchemeColorCount = 17;
using TSchemeDefaults = std::array<QColor, 16>;
using TSchemeColors = std::array<QColor, SchemeColorCount>;

// Named entries.
enum TSchemeEntry : int {
    FormBgColor = 1,
    CaptionBgColor = 2,
    CaptionTextColorActive = 3,
    CaptionTextColorInactive = 4,
    ButtonBgColor = 5,
    ButtonTextColor = 6,
    ButtonTextColorOver = 7,
    PanelBottomColor = 8,
    BorderOuterColor = 9,
    BorderInnerColor = 10,
};

// The built-in colours of every client window.
const TSchemeDefaults& SkinDefaultColors();

// Entry i of entries, or defaults[i] when missing, empty or not "#" and six hexadecimal digits.
TSchemeColors SchemeColorsFrom(const QStringList& entries, const TSchemeDefaults& defaults);
