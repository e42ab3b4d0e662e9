/*
 * Checks how the launcher's arguments are sorted into kinds of call, and how strictly their
 * numbers and addresses are read. The classifier gives back a kind and, for an update run, the
 * option values as text. The number reader is tested alone and once more through the classifier,
 * so that a loosened number rule shows in both places.
 */
#include "uLauncherCommandLine.h"

#include <gtest/gtest.h>

namespace {

// Splitting an empty text gives a list with one empty string, not an empty list. Split("")
// therefore stands for a call with one blank argument, which is ignored, while {} stands for a
// call without arguments, which is invalid.
QStringList Split(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

TEST(LauncherCommandLine, ClassifiesEveryKindOfCall) {
    const QString valid = QStringLiteral("-o|part|-i|3|-v|4|-c|10|-m|2|-p|http://h/u/");
    struct Case {
        QStringList arguments;
        TLauncherCall call;
    };
    // Each invalid row spoils one thing in a call that would otherwise pass: the letter case of
    // the mode, a negative, malformed or too large number, an empty address, a wrong option name
    // or a missing last value. Arguments after the address are tolerated, and a leading plus
    // counts as part of a number.
    const std::vector<Case> cases = {
        {valid.split('|'), TLauncherCall::UpdateRun},
        {(valid + "|extra").split('|'), TLauncherCall::UpdateRun},
        {Split("-o|full|-i|0|-v|+4|-c|10|-m|2|-p|u"), TLauncherCall::UpdateRun},
        {Split("-o|Full|-i|3|-v|4|-c|10|-m|2|-p|u"), TLauncherCall::Invalid},
        {Split("-o|part|-i|-1|-v|4|-c|10|-m|2|-p|u"), TLauncherCall::Invalid},
        {Split("-o|part|-i|abc|-v|4|-c|10|-m|2|-p|u"), TLauncherCall::Invalid},
        {Split("-o|part|-i|$10|-v|4|-c|10|-m|2|-p|u"), TLauncherCall::Invalid},
        {Split("-o|part|-i|3|-v|4|-c|99999999999|-m|2|-p|u"), TLauncherCall::Invalid},
        {Split("-o|part|-i|3|-v|4|-c|10|-m|2|-p|"), TLauncherCall::Invalid},
        {Split("-o|part|-i|3|-v|4|-c|10|-m|2|-x|u"), TLauncherCall::Invalid},
        {Split("-o|part|-i|3|-v|4|-c|10|-m|2|-p"), TLauncherCall::Invalid},
        {{}, TLauncherCall::Invalid},
        {Split("/kill|/kill"), TLauncherCall::Invalid},
        {Split("/setup"), TLauncherCall::Setup},
        {Split("/restart"), TLauncherCall::Restart},
        {Split("/kill"), TLauncherCall::Kill},
        {Split("/SETUP"), TLauncherCall::IgnoredSingle},
        {Split(""), TLauncherCall::IgnoredSingle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyLauncherCommand(c.arguments).Call, c.call)
            << c.arguments.join(' ').toStdString();
    }
    // The values are handed over as the text that was typed, without conversion to int.
    const TUpdateArgs args = ClassifyLauncherCommand(valid.split('|')).Update;
    EXPECT_EQ(args.Mode, "part");
    EXPECT_EQ(args.InstallVer, "3");
    EXPECT_EQ(args.NewInstallVer, "4");
    EXPECT_EQ(args.CurrentCount, "10");
    EXPECT_EQ(args.MustCount, "2");
    EXPECT_EQ(args.UpdateUrl, "http://h/u/");
}

TEST(LauncherCommandLine, ANumberIsAnOptionalSignAndDecimalDigitsAlone) {
    struct Case {
        const char* text;
        // The text "-1" has no row, since its value could not be told from a refusal.
        int number;  // -1: not a number
    };
    // The limits are those of a 32-bit int: 2147483647 passes and one more is refused. Length is
    // bounded too, so leading zeros do not rescue a value of 12. White space is refused on either
    // side, line ends included.
    const std::vector<Case> cases = {
        {"0", 0},
        {"100", 100},
        {"+4", 4},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
        {"00000000012", -1},  // more than ten digits
        {"100\n", -1},
        {"100\r\n", -1},
        {"\n100", -1},
        {" 100", -1},
        {"100 ", -1},
        {"1e3", -1},
        {"0x10", -1},
        {"$10", -1},
        {"+", -1},
        {"", -1},
        {"１２", -1},  // digits of another script
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LauncherNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    }
    // A line end inside an otherwise valid version number must spoil the whole call.
    EXPECT_EQ(ClassifyLauncherCommand(Split("-o|part|-i|3\n|-v|4|-c|10|-m|2|-p|u")).Call,
              TLauncherCall::Invalid);
}

// Just the scheme at the start counts, in either letter case; "https" in the host or the path does
// not.
TEST(LauncherCommandLine, HttpsIsTheAddressScheme) {
    EXPECT_TRUE(IsHttpsAddress("https://host/update/"));
    EXPECT_TRUE(IsHttpsAddress("HTTPS://host/"));
    EXPECT_FALSE(IsHttpsAddress("http://host/https/"));
    EXPECT_FALSE(IsHttpsAddress("http://https.example/"));
}

}  // namespace
