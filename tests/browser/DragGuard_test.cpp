/*
 * Checks a time guard that lets one drag begin per 1500 ms, and the choice of the drag's target
 * from browser role, window kind and whether files are dragged.
 */
#include "DragGuard.h"

#include <gtest/gtest.h>

namespace {

TEST(DragGuard, OneDragFileWindowPerSpanAndOnlyForFileDragsOverHostedWindows) {
    using namespace std::chrono_literals;
    TDragGuard guard;
    const auto t0 = TDragGuard::Clock::time_point{} + 1h;
    EXPECT_TRUE(guard.TryBegin(t0));
    EXPECT_FALSE(guard.TryBegin(t0 + 1499ms));
    // The refused try at 1499 ms did not restart the span; this accepted one does, so 1600 ms is
    // refused.
    EXPECT_TRUE(guard.TryBegin(t0 + 1500ms));
    EXPECT_FALSE(guard.TryBegin(t0 + 1600ms));

    EXPECT_EQ(DragTargetOf(TBrowserRole::Main, 0, true), TDragTarget::MainWindow);
    EXPECT_EQ(DragTargetOf(TBrowserRole::Main, 0, false), TDragTarget::None);
    EXPECT_EQ(DragTargetOf(TBrowserRole::Popup, 10, true), TDragTarget::WebViewWindow);
    EXPECT_EQ(DragTargetOf(TBrowserRole::Popup, 20, true), TDragTarget::None);
    EXPECT_EQ(DragTargetOf(TBrowserRole::Popup, 61, true), TDragTarget::None);
    EXPECT_EQ(DragTargetOf(TBrowserRole::Other, 0, true), TDragTarget::None);
}

}  // namespace
