// The size a page asks of a window, the edge each mode keeps, and the work area's limits.

#include "uChangeFormSize.h"

#include <gtest/gtest.h>

namespace {

// Starts at 0,0, so the right limit is x = 1280 in the cases below.
const QRect WorkArea(0, 0, 1280, 1000);

TEST(PlanChangeFormSize, ModesKeepTheirEdgeAndSetTheLimits) {
    struct Case {
        const char* what;
        QRect geometry;
        TFormSizeRequest request;
        QRect expected;
        TFormSizeLimits limits;
    };
    // A request reads: horizontal mode, vertical mode, width, height, minimum width and height,
    // maximum width and height. In the first case the right edge is 100 + 400 = 500, so a width of
    // 500 puts x at 0. In the second the minimum 600 comes down to the width 500 and the maximum
    // 450 goes up to it. In the last, x becomes 1280 - 500 = 780.
    const Case cases[] = {
        {"mode 2 keeps the right edge",
         {100, 50, 400, 300},
         {2, 0, 500, 0, 200, 0, 0, 0},
         {0, 50, 500, 300},
         {200, 10, 0, 900}},
        {"mode 1 keeps the left edge, maximum the larger",
         {100, 50, 400, 300},
         {1, 0, 500, 0, 600, 0, 450, 0},
         {100, 50, 500, 300},
         {500, 10, 500, 900}},
        {"mode 2 vertically keeps the bottom",
         {100, 500, 400, 300},
         {0, 2, 0, 200, 0, 150, 0, 700},
         {100, 600, 400, 200},
         {20, 150, 800, 700}},
        {"wider than the work area: shrunk and moved in",
         {900, 50, 400, 300},
         {1, 0, 2000, 0, 300, 0, 0, 0},
         {0, 50, 1280, 300},
         {300, 10, 0, 900}},
        {"off the right edge: moved left",
         {1000, 50, 400, 300},
         {1, 0, 500, 0, 0, 0, 0, 0},
         {780, 50, 500, 300},
         {0, 10, 0, 900}},
    };
    // An axis with mode 0 keeps its limits from here, hence 10 and 900 in the horizontal cases.
    const TFormSizeLimits before{20, 10, 800, 900};
    for (const Case& c : cases) {
        const auto plan = PlanChangeFormSize(c.geometry, before, c.request, WorkArea);
        ASSERT_TRUE(plan) << c.what;
        EXPECT_EQ(plan->Geometry, c.expected) << c.what;
        EXPECT_EQ(plan->Limits, c.limits) << c.what;
    }
}

// Modes 0, 3 and 7 ask for nothing. One negative number, even a minimum height of -1, rejects the
// whole request, valid width included.
TEST(PlanChangeFormSize, NoModeOrANegativeSizeChangesNothing) {
    const QRect geometry(100, 50, 400, 300);
    EXPECT_FALSE(PlanChangeFormSize(geometry, {}, {0, 0, 500, 600, 0, 0, 0, 0}, WorkArea));
    EXPECT_FALSE(PlanChangeFormSize(geometry, {}, {3, 7, 500, 600, 0, 0, 0, 0}, WorkArea));
    EXPECT_FALSE(PlanChangeFormSize(geometry, {}, {1, 1, 500, 600, 0, -1, 0, 0}, WorkArea));
    EXPECT_FALSE(PlanChangeFormSize(geometry, {}, {1, 1, -500, 600, 0, 0, 0, 0}, WorkArea));
}

}  // namespace
