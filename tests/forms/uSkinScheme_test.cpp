/*
 * Checks how a colour scheme text becomes a full set of colours, with each unusable entry replaced
 * by the default of the same position, so one bad entry does not shift the others.
 */
#include "uSkinScheme.h"

#include "uColorScheme.h"

#include <gtest/gtest.h>

namespace {

TEST(SchemeColors, BadOrMissingEntriesTakeTheDefaultsOfTheirPositions) {
    QStringList entries;
    // The text has six parts, one of them empty, and the splitter fills the list up to sixteen
    // entries.
    SplitColorScheme(QStringLiteral("#010203::fdfdfd:#zz0000:#12 4:#a0b0c0"), entries);
    ASSERT_EQ(entries.size(), 16);
    const TSchemeColors colors = SchemeColorsFrom(entries, SkinDefaultColors());
    EXPECT_EQ(colors[0], QColor(1, 2, 3));
    EXPECT_EQ(colors[1], SkinDefaultColors()[1]);  // empty
    EXPECT_EQ(colors[2], SkinDefaultColors()[2]);  // no "#"
    EXPECT_EQ(colors[3], SkinDefaultColors()[3]);  // not hexadecimal
    EXPECT_EQ(colors[4], SkinDefaultColors()[4]);  // a space among the digits
    EXPECT_EQ(colors[5], QColor(0xa0, 0xb0, 0xc0));
    EXPECT_EQ(colors[15], SkinDefaultColors()[15]);  // beyond the text
    // The last colour has no entry in the text. It repeats entry 5, so here it is #a0b0c0 too.
    EXPECT_EQ(colors[16], colors[5]);
}

TEST(SchemeColors, BuiltInCaptionAndButtonColours) {
    const TSchemeColors colors = SchemeColorsFrom({}, SkinDefaultColors());
    EXPECT_EQ(colors[CaptionBgColor].name(), "#2a3137");
    EXPECT_EQ(colors[ButtonBgColor].name(), "#166ba4");
    EXPECT_EQ(colors[16].name(), "#166ba4");
}

}  // namespace
