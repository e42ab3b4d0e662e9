// The pad's drawing: strokes, the XOR rubber band that leaves nothing behind, and the 30-step
// undo.

#include "uHandWritingPad.h"

#include <gtest/gtest.h>

namespace {

// Draws one stroke with five evenly spaced moves: from x 10 to 190 they fall at 46, 82, 118, 154
// and 190. The product comes before the division so that short distances are not rounded away. The
// release point is separate, so a test can let go somewhere other than the last move.
void Stroke(THandWritingPad& pad, QPoint from, QPoint to, QPoint releaseAt) {
    pad.Press(from, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step) {
        pad.Move(from + (to - from) * step / 5, Qt::LeftButton);
    }
    pad.Release(releaseAt, Qt::LeftButton);
}

// The comparison is exact, so even a faintly tinted pixel counts as drawn.
bool IsWhite(const THandWritingPad& pad, QPoint at) {
    return pad.Surface().pixelColor(at) == QColor(Qt::white);
}

TEST(HandWritingPad, EachToolLeavesOnlyItsFinalShapeInTheChosenColour) {
    for (const auto tool : {THandWritingPad::ToolLine, THandWritingPad::ToolRectangle,
                            THandWritingPad::ToolEllipse}) {
        THandWritingPad pad({300, 300});
        pad.SetTool(tool);
        pad.SetColor(Qt::red);
        // The drag goes on to (200, 200) and back; the rubber band of (200, 200) is gone.
        pad.Press({50, 50}, Qt::LeftButton);
        pad.Move({200, 200}, Qt::LeftButton);
        pad.Move({150, 150}, Qt::LeftButton);
        pad.Release({150, 150}, Qt::LeftButton);
        EXPECT_TRUE(IsWhite(pad, {200, 200})) << tool;
        // This point lies on the line from (50, 50) to (200, 200) but beyond the final end at
        // (150, 150), so it catches remains of the longer line.
        EXPECT_TRUE(IsWhite(pad, {175, 175})) << tool;
        // An XOR band that was not fully undone would leave some third colour, so the whole
        // surface is scanned. ASSERT stops at the first bad pixel instead of reporting up to 90000
        // of them.
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const QColor c = pad.Surface().pixelColor(x, y);
                ASSERT_TRUE(c == QColor(Qt::white) || c == QColor(Qt::red))
                    << tool << " at " << x << "," << y;
            }
        }
    }
}

TEST(HandWritingPad, ARectangleReachesTheReleasePointNotTheLastMove) {
    THandWritingPad pad({300, 300});
    pad.SetTool(THandWritingPad::ToolRectangle);
    // The moves end at (100, 100) and the button is let go at (250, 250), so the right edge
    // belongs at x 250. An edge at x 100 would mean the last move had been used.
    Stroke(pad, {20, 20}, {100, 100}, {250, 250});
    EXPECT_FALSE(IsWhite(pad, {250, 150}));  // the right edge at the release point
    EXPECT_TRUE(IsWhite(pad, {100, 60}));    // no edge at the last move
}

TEST(HandWritingPad, ThePencilDrawsAlongTheMouseAndOtherButtonsDrawNothing) {
    THandWritingPad pad({200, 200});
    pad.SetTool(THandWritingPad::ToolPencil);
    pad.Press({10, 100}, Qt::RightButton);
    pad.Move({190, 100}, Qt::RightButton);
    EXPECT_TRUE(IsWhite(pad, {100, 100}));
    // A press of another button must not take an undo snapshot either; -1 is the index before the
    // first stroke.
    EXPECT_EQ(pad.SnapshotIndex(), -1);
    Stroke(pad, {10, 100}, {190, 100}, {190, 100});
    EXPECT_FALSE(IsWhite(pad, {100, 100}));
    THandWritingPad idle({200, 200});
    idle.SetTool(THandWritingPad::ToolNone);
    Stroke(idle, {10, 100}, {190, 100}, {190, 100});
    EXPECT_TRUE(IsWhite(idle, {100, 100}));
}

TEST(HandWritingPad, ThirtyUndosStepBackAndTheThirtyFirstKeepsTheFirstStroke) {
    THandWritingPad pad({400, 100});
    pad.SetTool(THandWritingPad::ToolPencil);
    // The strokes stand 10 pixels apart, so with a thin pen each tested pixel belongs to one
    // stroke.
    pad.SetThickness(1);
    // 31 short vertical strokes side by side.
    for (int i = 0; i < 31; ++i) {
        Stroke(pad, {10 + i * 10, 10}, {10 + i * 10, 90}, {10 + i * 10, 90});
    }
    // There is room for 30 snapshots, numbered 0 to 29. The 31st stroke pushes out the oldest, the
    // one from before the first stroke.
    EXPECT_EQ(pad.SnapshotIndex(), 29);
    // Undo number one removes stroke 30 at x 310 and must leave stroke 29 at x 300. After 30
    // rounds only stroke 0 at x 10 is left, and a further undo returns false and changes nothing.
    for (int i = 30; i >= 1; --i) {
        EXPECT_TRUE(pad.Undo());
        EXPECT_TRUE(IsWhite(pad, {10 + i * 10, 50})) << i;
        EXPECT_FALSE(IsWhite(pad, {10 + (i - 1) * 10, 50})) << i;
    }
    EXPECT_FALSE(pad.Undo());
    EXPECT_FALSE(IsWhite(pad, {10, 50}));
}

TEST(HandWritingPad, AThicknessChangedWhileDrawingTakesEffectAtTheNextPress) {
    THandWritingPad pad({200, 200});
    pad.SetTool(THandWritingPad::ToolPencil);
    pad.SetThickness(1);
    pad.Press({10, 50}, Qt::LeftButton);
    pad.SetThickness(20);
    pad.Move({190, 50}, Qt::LeftButton);
    pad.Release({190, 50}, Qt::LeftButton);
    // A pen 20 wide along y 50 would cover y 55, so white here shows that the stroke kept the
    // thickness it was pressed with.
    EXPECT_TRUE(IsWhite(pad, {100, 55}));
    Stroke(pad, {10, 150}, {190, 150}, {190, 150});
    EXPECT_FALSE(IsWhite(pad, {100, 157}));
}

}  // namespace
