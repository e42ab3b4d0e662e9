#include "uUpdateCheck.h"

#include "uProductInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassifyUpdate, InstalledCountersAgainstTheServers) {
    struct Case {
        qint32 ignoreCount;
        qint32 serverInstallVer, serverCurrent, serverMust;
        int expected;
    };
    // Installed: InstallVer 5, CurrentCount 10, MustCount 3, IgnoreCount as given.
    const Case cases[] = {
        {10, 5, 12, 3, 1},    // an optional update
        {12, 5, 12, 3, 0},    // the optional update was ignored
        {10, 6, 12, 3, 3},    // a full installation
        {10, 5, 12, 4, 2},    // a required update
        {10, 5, 10, 9, 0},    // up to date, whatever the required count says
        {10, 4, 9, 1, 0},     // the server is behind
        {10, -1, 12, 3, -1},  // no counters, in each place
        {10, 5, -1, 3, -1},  {10, 5, 12, -1, -1},
        {10, 6, -1, 3, -1},  // -1 wins over a full installation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ignoreCount << " " << c.serverInstallVer << " "
                                        << c.serverCurrent << " " << c.serverMust);
        TProductInstallInfo installed;
        installed.InstallVer = 5;
        installed.CurrentCount = 10;
        installed.MustCount = 3;
        installed.IgnoreCount = c.ignoreCount;
        EXPECT_EQ(ClassifyUpdate(installed, c.serverInstallVer, c.serverCurrent, c.serverMust),
                  c.expected);
    }
}

TEST(VersionFromReply, OnlyASuccessfulReplyGivesItsVersion) {
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"RESULT":"SUCCESS","VERSION":"2.3.1"})", "2.3.1"},
        {"  {\"RESULT\":\"SUCCESS\",\"VERSION\":\"7\",\"OTHER\":1}\r\n", "7"},
        {R"({"RESULT":"SUCCESS","VERSION":12})", "12"},
        {R"({"RESULT":"FAIL","VERSION":"2.3.1"})", ""},
        {R"({"RESULT":"success","VERSION":"2.3.1"})", ""},
        {R"({"VERSION":"2.3.1"})", ""},
        {R"({"RESULT":"SUCCESS"})", ""},
        {R"(["SUCCESS","2.3.1"])", ""},
        {"<html>502 Bad Gateway</html>", ""},
        {"", ""},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(VersionFromReply(body), expected);
    }
}

}  // namespace
