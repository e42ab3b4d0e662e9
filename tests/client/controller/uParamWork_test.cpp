/*
 * Checks the functions that read start parameters and handed-over texts. A text is split into
 * lines, its first line and line count decide whether it is accepted, a switch is classified, and
 * a full user id is divided into company and user. Each function is called alone with plain
 * values, so the tests share no state and need no order.
 */
#include "uParamWork.h"

#include <gtest/gtest.h>

namespace {

TEST(ParamWork, SwitchesAreKnownByTheirLowerCaseNameOrTheUpdateAddressForm) {
    const std::pair<const char*, TParamSwitch> cases[] = {
        {"/nemrix_update", TParamSwitch::Update},
        {"://update/now", TParamSwitch::Update},
        {"://update/", TParamSwitch::Update},
        {"nemrix://update/", TParamSwitch::None},  // the root must be exactly "://update/"
        {"/nemrix_install", TParamSwitch::Install},
        {"/nemrix_uninstall", TParamSwitch::Uninstall},
        {"/nemrix_stopapp", TParamSwitch::StopApp},
        {"/nemrix_show", TParamSwitch::Show},
        {"/nemrix_login", TParamSwitch::Login},
        {"/nemrix_logout", TParamSwitch::Logout},
        {"/nemrix_requestchat", TParamSwitch::RequestChat},
        {"/nemrix_requestnote", TParamSwitch::RequestNote},
        {"/nemrix_login2", TParamSwitch::None},
        {"", TParamSwitch::None},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(ClassifyParamSwitch(line), expected) << line;
    }
    for (const TParamSwitch option :
         {TParamSwitch::Install, TParamSwitch::Uninstall, TParamSwitch::StopApp}) {
        EXPECT_TRUE(IsTerminatingSwitch(option));
    }
    EXPECT_FALSE(IsTerminatingSwitch(TParamSwitch::Login));
}

TEST(ParamWork, AFullUserIdSplitsIntoItsFirstTwoParts) {
    // The third part is dropped. Without a dot the whole text is the user id and the company code
    // stays empty.
    const TFullUserID dotted = SplitFullUserID("ACME.kim.x");
    EXPECT_EQ(dotted.CompanyCode, "ACME");
    EXPECT_EQ(dotted.UserID, "kim");
    const TFullUserID plain = SplitFullUserID("kim");
    EXPECT_EQ(plain.CompanyCode, "");
    EXPECT_EQ(plain.UserID, "kim");
}

TEST(ParamWork, HandOverTextsAreTakenByLineCountAndFirstLine) {
    struct Case {
        QStringList lines;
        bool accepted;
    };
    // Six lines are accepted and a seventh refuses the text. The first line must be Zephlor or a
    // path whose file name is nemrix, whatever the letter case; a name that only begins with it,
    // as nemrix-evil does, is refused.
    const Case cases[] = {
        {{}, false},
        {{"Zephlor"}, true},
        {{"zePHLOR", "/nemrix_show"}, true},
        {{"/opt/nemrix/NEMRIX", "/nemrix_show"}, true},
        {{"/opt/other/nemrix", "/nemrix_login", "a", "b", "c", "d"}, true},
        {{"/opt/other/nemrix", "/nemrix_login", "a", "b", "c", "d", "e"}, false},
        {{"/opt/other/launcher", "/nemrix_stopapp"}, false},
        {{"nemrix-evil", "/nemrix_stopapp"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptedHandOver(c.lines, "nemrix"), c.accepted)
            << c.lines.join(" | ").toStdString();
    }
}

TEST(ParamWork, HandOverLinesKeepEmptyValuesAndReadNoFurtherThanTheText) {
    // The length of 30 is 29 bytes of text and the closing zero byte. The blank line is kept as an
    // empty value, so x stays the fifth line, and the final line break adds no further one.
    EXPECT_EQ(HandOverLines(QByteArray("/p\r\n/nemrix_login\r\nA.b\r\n\r\nx\r\n\0", 30)),
              (QStringList{"/p", "/nemrix_login", "A.b", "", "x"}));
    // Without the closing zero byte the text is the same.
    EXPECT_EQ(HandOverLines("Zephlor\r\n/nemrix_show\r\n"),
              (QStringList{"Zephlor", "/nemrix_show"}));
    EXPECT_EQ(HandOverLines(QByteArray("\0", 1)), QStringList());
    // A zero byte inside ends the text there.
    EXPECT_EQ(HandOverLines(QByteArray("Zephlor\r\n/nemrix_show\0\r\n/nemrix_stopapp\r\n", 40)),
              (QStringList{"Zephlor", "/nemrix_show"}));
}

}  // namespace
