// When the context menu window closes.
#include "uContextMenuRules.h"

#include <gtest/gtest.h>

namespace {

TEST(ContextMenuCheck, ClosesWhenTheInputLeavesOrAPressLandsOutside) {
    using V = TContextMenuVerdict;
    struct Case {
        bool showing, active, buttonDown, pressInside;
        V verdict;
    };
    const Case cases[] = {
        {true, true, false, false, V::Keep},    // open, nothing pressed
        {true, false, false, false, V::Close},  // another window took the input
        {true, true, true, false, V::Close},    // a press outside
        {true, true, true, true, V::Activate},  // a press inside
        {true, false, true, true, V::Close},    // input gone wins over a press inside
        {false, false, true, false, V::Keep},   // not shown yet: nothing to decide
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContextMenuCheck({c.showing, c.active, c.buttonDown, c.pressInside}), c.verdict)
            << c.showing << c.active << c.buttonDown << c.pressInside;
    }
}

}  // namespace
