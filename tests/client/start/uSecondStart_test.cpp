#include "uSecondStart.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SecondStart, HandOverTextIsOneUtf8LinePerPartEndedByOneZeroByte) {
    struct Case {
        QStringList arguments;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {{}, QByteArray("/opt/nemrix/nemrix\r\n\0", 21)},
        {{"/nemrix_show"}, QByteArray("/opt/nemrix/nemrix\r\n/nemrix_show\r\n\0", 35)},
        // Blanks stay inside their argument; an empty argument keeps its line.
        {{QString::fromUtf8("/autologin 김민수"), "", "a b"},
         QByteArray("/opt/nemrix/nemrix\r\n") + QString::fromUtf8("/autologin 김민수").toUtf8() +
             QByteArray("\r\n\r\na b\r\n\0", 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildHandOverText("/opt/nemrix/nemrix", c.arguments), c.expected)
            << c.arguments.join('|').toStdString();
    }
}

}  // namespace
