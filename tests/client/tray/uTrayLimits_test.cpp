/*
 * Checks the limits put on tray data before display: icon index, tip length and balloon fields.
 * Out-of-range input is replaced or cut, not refused.
 */
#include "uTrayLimits.h"

#include <gtest/gtest.h>

namespace {

TEST(TrayLimits, AnIndexOutsideTheListOrAbove255IsTheOfflineIcon) {
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {11, 11}, {12, 0}, {-1, 0}, {300, 0}};
    for (const auto& [index, expected] : cases) {
        EXPECT_EQ(ClampTrayIconIndex(index, 12), expected) << index;
    }
    // With 400 icons, index 256 is inside the list and still gives 0, so the limit of 255 holds
    // apart from the count.
    EXPECT_EQ(ClampTrayIconIndex(256, 400), 0);
    EXPECT_EQ(ClampTrayIconIndex(255, 400), 255);
}

TEST(TrayLimits, TheTipIsCaptionDashTextUnlessGivenWholeAndNeverLongerThan127) {
    EXPECT_EQ(ComposeTrayTip(false, QString::fromUtf16(u"회의 중")),
              QString::fromUtf16(u"제플로 메신저 - 회의 중"));
    EXPECT_EQ(ComposeTrayTip(true, "whole tip"), "whole tip");
    const QString longText(200, 'x');
    EXPECT_EQ(ComposeTrayTip(true, longText), QString(127, 'x'));
    // The cut comes after composing: caption, dash and text share the 127 characters.
    EXPECT_EQ(ComposeTrayTip(false, longText).size(), 127);
}

TEST(TrayLimits, ABalloonIsCutToItsFieldsAndAnUnknownKindShowsNoIcon) {
    // The last argument is in seconds: 5 becomes 5000 ms. Kind 7 falls back to 0, and the texts
    // lose 7 and 45 characters.
    const TTrayBalloon balloon = MakeTrayBalloon(QString(70, 't'), QString(300, 'b'), 7, 5);
    EXPECT_EQ(balloon.Title, QString(63, 't'));
    EXPECT_EQ(balloon.Text, QString(255, 'b'));
    EXPECT_EQ(balloon.IconKind, 0);
    EXPECT_EQ(balloon.TimeoutMs, 5000);
    for (const int kind : {0, 1, 2, 3}) {
        EXPECT_EQ(MakeTrayBalloon("t", "b", kind, 1).IconKind, kind);
    }
    EXPECT_EQ(MakeTrayBalloon("t", "b", -1, 1).IconKind, 0);
}

}  // namespace
