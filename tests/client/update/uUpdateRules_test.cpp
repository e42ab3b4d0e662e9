#include "uUpdateRules.h"

#include <gtest/gtest.h>

TEST(UpdateRules, LauncherArgumentsFollowTheFixedOrder) {
    const QStringList arguments =
        LauncherUpdateArguments(true, 3, {4, 10, 2}, QStringLiteral("http://u/up date/"));
    EXPECT_EQ(arguments, (QStringList{"-o", "full", "-i", "3", "-v", "4", "-c", "10", "-m", "2",
                                      "-p", "http://u/up date/"}));
    EXPECT_EQ(LauncherParameterText(arguments),
              QStringLiteral("-o full -i 3 -v 4 -c 10 -m 2 -p \"http://u/up date/\""));
    EXPECT_EQ(LauncherUpdateArguments(false, 4, {4, 11, -3}, "U").at(1), QStringLiteral("part"));
    EXPECT_EQ(LauncherUpdateArguments(false, 4, {4, 11, -3}, "U").at(9), QStringLiteral("-3"));
}

TEST(UpdateRules, CountsCallForAPartUpdate) {
    struct Row {
        qint32 current, must, ignore;
        TServerUpdateInfo server;
        bool update;
    };
    const Row rows[] = {
        {5, 2, 7, {1, 7, 2}, false},  // ignored up to the server's count
        {5, 2, 6, {1, 7, 2}, true},   // ignored only an older count
        {5, 1, 7, {1, 7, 2}, true},   // a required count was missed
        {7, 1, 0, {1, 7, 2}, false},  // up to date, whatever else
        {8, 1, 0, {1, 7, 2}, false},  // newer than the server
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CountsCallForUpdate(row.current, row.must, row.ignore, row.server), row.update)
            << row.current << " " << row.must << " " << row.ignore;
    }
}

TEST(UpdateRules, BarKinds) {
    EXPECT_FALSE(WebVersionChanged("", "2.0"));
    EXPECT_FALSE(WebVersionChanged("2.0", ""));
    EXPECT_FALSE(WebVersionChanged("2.0", "2.0"));
    EXPECT_TRUE(WebVersionChanged("2.0", "2.1"));
    // The logged-on check: a full installation stays 3, a web change wins over the rest.
    EXPECT_EQ(LogonUpdateKind(3, true), 3);
    EXPECT_EQ(LogonUpdateKind(0, true), 4);
    EXPECT_EQ(LogonUpdateKind(-1, true), 4);
    EXPECT_EQ(LogonUpdateKind(1, false), 1);
    EXPECT_EQ(LogonUpdateKind(-1, false), -1);
    // The bar once shown.
    EXPECT_EQ(NoticeBarKind(3, true), 3);
    EXPECT_EQ(NoticeBarKind(1, false), 2);
    EXPECT_EQ(NoticeBarKind(-1, true), 4);
    EXPECT_TRUE(OffersUpdate(4));
    EXPECT_FALSE(OffersUpdate(0));
    EXPECT_FALSE(OffersUpdate(-1));
    // The update bar's offer as the user accepts it.
    EXPECT_EQ(TStartUpdateRequest::FromNotice(3), (TStartUpdateRequest{true, false, false, true}));
    EXPECT_EQ(TStartUpdateRequest::FromNotice(4), (TStartUpdateRequest{false, true, false, true}));
}
