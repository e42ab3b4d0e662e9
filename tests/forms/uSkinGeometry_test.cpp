/*
 * Checks the arithmetic of a skinned window: the pieces of its frame, what a point on it means,
 * and where its caption buttons go. The functions work on numbers and flags, so no window is
 * opened. Points count from the window's top left corner. The hit tests start from a plain
 * sizeable window made by the Window helper and change what each case needs. Caption controls
 * answer before the frame zones, and an empty result means that the point has no meaning of its
 * own.
 */
#include "uSkinGeometry.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 400, H = 300;

TSkinHitInput Window(TCaptionControls controls = {}) {
    TSkinHitInput in;
    in.ClientWidth = W;
    in.ClientHeight = H;
    in.Controls = controls;
    return in;
}

TEST(SkinPieces, NormalAndOnlyBorderRectangles) {
    const TSkinPieces n = SkinPieces(W, H, false);
    EXPECT_EQ(n.TopRight, QRect(W - 3, 0, 3, 35));
    EXPECT_EQ(n.Bottom, QRect(3, H - 4, W - 6, 4));
    // The pieces meet without a gap: the centre covers rows 35 to 295, and the bottom strip starts
    // at row 296.
    EXPECT_EQ(n.Center, QRect(1, 35, W - 2, H - 39));
    const TSkinPieces b = SkinPieces(W, H, true);
    // With only a border the lines are one pixel thick, but the top left piece keeps its height of
    // 35.
    EXPECT_EQ(b.TopLeft, QRect(0, 0, 1, 35));
    EXPECT_EQ(b.Top, QRect(1, 0, W - 2, 1));
    EXPECT_EQ(b.Bottom, QRect(1, H - 1, W - 2, 1));
    EXPECT_EQ(SkinClientRect(W, H, false), QRect(1, 35, W - 2, H - 39));
    // Without a caption the client area starts at row 1 instead of 35 and takes up all but the
    // one-pixel border.
    EXPECT_EQ(SkinClientRect(W, H, true), QRect(1, 1, W - 2, H - 2));
}

struct HitCase {
    QPoint point;
    TSkinHit expected;
};

TEST(SkinHitTest, ZonesOfASizeableWindowLastMatchWins) {
    // Zones overlap and the later one decides: (399, 299) lies on both the right and the bottom
    // edge, and the corner wins. The top zone is rows 0 to 2 and the bottom zone rows 296 to 299.
    const HitCase cases[] = {
        {{200, 0}, TSkinHit::Top},          {{200, 2}, TSkinHit::Top},
        {{200, 3}, TSkinHit::Caption},      {{200, 34}, TSkinHit::Caption},
        {{0, 100}, TSkinHit::Left},         {{W - 1, 100}, TSkinHit::Right},
        {{200, H - 1}, TSkinHit::Bottom},   {{200, H - 4}, TSkinHit::Bottom},
        {{1, 10}, TSkinHit::TopLeft},       {{W - 2, 10}, TSkinHit::TopRight},
        {{1, H - 2}, TSkinHit::BottomLeft}, {{W - 1, H - 1}, TSkinHit::BottomRight},
        {{200, 150}, TSkinHit::Caption},  // the window's own surface drags it
        {{W, 100}, TSkinHit::Caption},    // right edge exclusive
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkinHitTest(Window(), c.point), c.expected) << c.point.x() << "," << c.point.y();
    }
}

TEST(SkinHitTest, CaptionControlsAnswerAboveTheZones) {
    TCaptionControls controls;
    controls.Close = QRect(W - 24, 13, 14, 14);
    controls.MaxRestore = QRect(W - 41, 13, 14, 14);
    controls.Minimize = QRect(W - 58, 13, 14, 14);
    controls.StayOnTop = QRect(W - 76, 14, 14, 14);
    controls.CaptionLabel = QRect(10, 12, 200, 14);
    TSkinHitInput in = Window(controls);
    // x = 380 lies in the close button's columns 376 to 389. The points below fall into the next
    // buttons to the left in the same way.
    EXPECT_EQ(SkinHitTest(in, {W - 20, 15}), TSkinHit::Close);
    EXPECT_EQ(SkinHitTest(in, {W - 40, 15}), TSkinHit::Maximize);
    EXPECT_EQ(SkinHitTest(in, {W - 50, 15}), TSkinHit::Minimize);
    // The stay-on-top button answers as client area, unlike its three neighbours, which have hit
    // codes of their own.
    EXPECT_EQ(SkinHitTest(in, {W - 70, 15}), TSkinHit::Client);
    EXPECT_EQ(SkinHitTest(in, {20, 15}), TSkinHit::Caption);
    in.Maximized = true;
    // The same rectangle now means restore, so the code depends on the window's state and not on a
    // separate button.
    EXPECT_EQ(SkinHitTest(in, {W - 40, 15}), TSkinHit::Restore);
}

TEST(SkinHitTest, WindowsThatMustNotBeSizedOnlyDrag) {
    // Each flag alone is enough. Edges and corners then act as caption, so the window can still be
    // dragged from them.
    for (auto change : {+[](TSkinHitInput& in) { in.FixedSize = true; },
                        +[](TSkinHitInput& in) { in.Sizeable = false; },
                        +[](TSkinHitInput& in) { in.Maximized = true; }}) {
        TSkinHitInput in = Window();
        change(in);
        EXPECT_EQ(SkinHitTest(in, {0, 100}), TSkinHit::Caption);
        EXPECT_EQ(SkinHitTest(in, {200, 0}), TSkinHit::Caption);
        EXPECT_EQ(SkinHitTest(in, {W - 1, H - 1}), TSkinHit::Caption);
    }
    TSkinHitInput limited = Window();
    limited.SizeFree = false;
    // This differs from the flags above: with SizeFree off the edge gives no answer at all and
    // does not turn into a drag area.
    EXPECT_EQ(SkinHitTest(limited, {0, 100}), std::nullopt);
    TSkinHitInput disabled = Window();
    disabled.Enabled = false;
    EXPECT_EQ(SkinHitTest(disabled, {200, 10}), std::nullopt);
}

TEST(CaptionLayout, RightToLeftWithGapsAndOnlyBorderParksButtonsOutside) {
    TCaptionButtonSpec spec;
    spec.ShowStayOnTop = true;
    spec.ShowTransparency = true;
    const TCaptionLayout layout = LayoutCaptionButtons(W, false, spec);
    const auto& c = layout.Controls;
    // Positions are worked out from the right edge: close at 400 - 24 = 376, maximise at 359,
    // minimise at 342, stay-on-top at 324, the bar at 263 and its grip at 305. The label gets what
    // is left, 263 - 13 = 250.
    EXPECT_EQ(*c.Close, QRect(W - 7 - 14 - 3, 13, 14, 14));
    EXPECT_EQ(c.MaxRestore->left(), c.Close->left() - 14 - 3);
    EXPECT_EQ(c.Minimize->left(), c.MaxRestore->left() - 14 - 3);
    EXPECT_EQ(*c.StayOnTop, QRect(c.Minimize->left() - 14 - 4, 14, 14, 14));
    EXPECT_FALSE(c.MainMenu);
    EXPECT_EQ(c.TransparencyBar->left(), c.StayOnTop->left() - 50 - 11);
    EXPECT_EQ(c.TransparencyBar->top(), 19);
    EXPECT_EQ(c.TransparencyGrip->left(), c.TransparencyBar->left() + 50 - 8);
    EXPECT_EQ(CaptionLabelWidth(layout), c.TransparencyBar->left() - 10 - 3);

    spec.ShowMaxRestore = false;
    const TCaptionLayout border = LayoutCaptionButtons(W, true, spec);
    EXPECT_EQ(border.Controls.Close->top(), OffScreenTop);
    // A hidden button leaves no hole: minimise moves into the place at 359 that maximise had.
    // Buttons parked off screen still get their normal left positions.
    EXPECT_EQ(border.Controls.Minimize->left(), border.Controls.Close->left() - 14 - 3);
    EXPECT_FALSE(border.Controls.MaxRestore);
}

}  // namespace
