#include "uCommon_color.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommonColor, ColoursAsHex) {
    EXPECT_EQ(TCommonClass::ColorToHex(QColor(255, 10, 171)), "#FF0AAB");
    const QColor fallback(1, 2, 3);
    const std::vector<std::pair<QString, QColor>> cases = {
        {"#FF0AAB", QColor(255, 10, 171)},
        {"#ff0aab", QColor(255, 10, 171)},
        {"", fallback},
        {"FF0AAB", fallback},
        {"#GG0000", fallback},
        {"#FF00", fallback},
    };
    for (const auto& [text, colour] : cases) {
        EXPECT_EQ(TCommonClass::HexToColor(text, fallback), colour) << text.toStdString();
    }
}

}  // namespace
