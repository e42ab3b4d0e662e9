/*
 * Tables of inputs and expected results for the plain functions that split a status message,
 * choose a tray icon for its text and name each icon.
 */
#include "uTrayStatus.h"

#include <gtest/gtest.h>

namespace {

// The first character decides. A message of one character is all mark; in a longer one a first
// character that is not a letter is cut off as the mark, so "1MEET" gives "1" and "MEET".
TEST(TrayStatus, AStatusMessageSplitsIntoMarkAndText) {
    const struct {
        const char16_t* Message;
        const char16_t* Text;
        const char16_t* Mark;
    } cases[] = {
        {u"", u"", u""},           {u"*", u"", u"*"},
        {u"M", u"", u"M"},  // one character is a mark even when it is a letter
        {u"*Busy", u"Busy", u"*"}, {u"MEET", u"MEET", u""},
        {u"회의", u"회의", u""},  // Hangul is a letter
        {u"1MEET", u"MEET", u"1"},
    };
    for (const auto& c : cases) {
        const TStatusMessage split = SplitStatusMessage(QString::fromUtf16(c.Message));
        EXPECT_EQ(split.Text, QString::fromUtf16(c.Text))
            << QString::fromUtf16(c.Message).toStdString();
        EXPECT_EQ(split.Mark, QString::fromUtf16(c.Mark))
            << QString::fromUtf16(c.Message).toStdString();
    }
}

TEST(TrayStatus, SubStatusWordsChooseTheirIconAndUnknownWordsNone) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"", tiOnline},         {"MEET", tiMeeting},      {"OUTSIDE", tiOutside},
        {"EAT", tiMeal},        {"DND", tiBusy},          {"CALL", tiPhone},
        {"AWAY", tiAway},       {"AUTOAWAY", tiAutoAway}, {"Busy", std::nullopt},
        {"meet", std::nullopt},
    };
    for (const auto& [word, icon] : cases) {
        EXPECT_EQ(TrayIconForStatusText(word, false), icon) << word;
    }
    // The second argument changes the icon for AUTOAWAY and leaves MEET as it was.
    EXPECT_EQ(TrayIconForStatusText("AUTOAWAY", true), tiAutoAwayMobile);
    EXPECT_EQ(TrayIconForStatusText("MEET", true), tiMeeting);
}

TEST(TrayStatus, EveryUsedIconHasATipTextAndIndexOneNone) {
    for (int index = 0; index < TrayIconCount; ++index) {
        // Index 1 is a gap in the numbering: it must have no text, and the other indexes below
        // TrayIconCount must have one.
        EXPECT_EQ(TrayStatusText(index).isEmpty(), index == 1) << index;
    }
    EXPECT_EQ(TrayStatusText(tiMeeting), QString::fromUtf16(u"회의 중"));
    // The first index past the end gives an empty text.
    EXPECT_TRUE(TrayStatusText(TrayIconCount).isEmpty());
}

}  // namespace
