/*
 * Checks the decisions behind a window's behaviour without opening one: opacity, flashing,
 * shaking, which window to activate on close, zoom, and placement. The rules take plain values or
 * small structs of facts and return the answer, so each case is a row of inputs and an expected
 * result. The flash schedule is the part with state: Start sets it running, Tick advances it, and
 * activation or Off stops it. Time is simulated by adding up its intervals, so no test waits.
 */
#include "uWindowRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Transparency, RestoredAndDraggedValuesToAlpha) {
    // A restored value gets 68 added and stops at 255: 186 gives 254 and 187 already gives 255. A
    // negative value means opaque, not nearly invisible.
    const std::pair<int, int> restored[] = {{200, 255}, {187, 255}, {186, 254},
                                            {0, 68},    {-5, 255},  {250, 255}};
    for (const auto& [value, alpha] : restored) {
        EXPECT_EQ(RestoredTransparencyAlpha(value), alpha) << value;
    }
    // Dragging adds 55 instead of 68, so the full range 0 to 200 maps onto 55 to 255 without a
    // cut-off.
    EXPECT_EQ(DraggedTransparencyAlpha(0), 55);
    EXPECT_EQ(DraggedTransparencyAlpha(200), 255);
    // The grip over a 50-pixel bar: both ends and the value-to-place round trip.
    const int barLeft = 100, half = 8;
    // The grip's left edge runs from 92 to 142, 50 pixels for 200 values, so one pixel is worth 4.
    // Value 120 puts the grip at 92 + 30 = 122, and reading that place gives 120 again. Places
    // beyond the bar stop at 200.
    EXPECT_EQ(TransparencyValueAt(barLeft, 50, half, barLeft - half), 0);
    EXPECT_EQ(TransparencyValueAt(barLeft, 50, half, barLeft - half + 50), 200);
    EXPECT_EQ(TransparencyValueAt(barLeft, 50, half, barLeft + 500), 200);
    EXPECT_EQ(TransparencyValueAt(barLeft, 50, half, TransparencyGripLeft(barLeft, half, 120)),
              120);
}

// Runs the flash timer as the window would: returns the times (ms) at which it flashed.
std::vector<int> FlashTimes(TFlashSchedule& flash, int untilMs) {
    std::vector<int> times;
    if (flash.Start(false, false).Flash) {
        times.push_back(0);
    }
    // The interval is read again after each tick because the schedule lengthens it as it goes.
    // Adding a fixed step would give wrong times.
    for (int now = flash.Interval; now <= untilMs && flash.Running; now += flash.Interval) {
        if (flash.Tick(false, false).Flash) {
            times.push_back(now);
        }
    }
    return times;
}

TEST(FlashSchedule, ElevenFlashesThenTicksWithoutFlashing) {
    TFlashSchedule flash;
    // Start flashes at 0, seven more flashes follow 1500 ms apart, and the last three are 2000 ms
    // apart.
    const std::vector<int> expected = {0,    1500,  3000,  4500,  6000, 7500,
                                       9000, 10500, 12500, 14500, 16500};
    EXPECT_EQ(FlashTimes(flash, 60000), expected);
    // After the last flash the schedule keeps ticking silently. It ends on activation or Off, not
    // by itself.
    EXPECT_TRUE(flash.Running);
}

TEST(FlashSchedule, ActivationStopsItAndAnActiveWindowNeverFlashes) {
    TFlashSchedule flash;
    const auto first = flash.Start(false, false);
    EXPECT_TRUE(first.Flash);
    EXPECT_TRUE(first.PlaySound);
    flash.ActiveChanged(true, true);
    EXPECT_FALSE(flash.Running);
    // A tick that comes after the stop must do nothing, so a late timer event cannot flash an
    // active window.
    EXPECT_FALSE(flash.Tick(false, false).Flash);

    TFlashSchedule onActive;
    const auto none = onActive.Start(true, true);
    EXPECT_FALSE(none.Flash);
    EXPECT_FALSE(none.PlaySound);
    EXPECT_FALSE(onActive.Running);
}

TEST(FlashSchedule, TurningItOffBringsABackgroundWindowForward) {
    TFlashSchedule flash;
    flash.Start(false, false);
    // Switching off a window in the background asks for it to be brought forward. For one that is
    // already active, as in the last line, there is nothing to bring.
    EXPECT_TRUE(flash.Off(false).BringToForeground);
    EXPECT_FALSE(flash.Running);
    EXPECT_FALSE(flash.Off(true).BringToForeground);
}

TEST(Shake, FourOffsetPatternRepeats) {
    // The four offsets add up to zero in both directions. Step 5 uses entry 1, (4, -4).
    const QPoint expected[] = {{-4, 4}, {4, -4}, {4, 4}, {-4, -4}};
    for (int step = 0; step < ShakeSteps; ++step) {
        EXPECT_EQ(ShakeOffset(step), expected[step % 4]) << step;
    }
}

TEST(ReactivateTarget, ChoiceOnClose) {
    struct Case {
        TCloseFacts facts;
        TReactivateTarget expected;
    };
    // A modal owner is chosen even when Activate is false. Otherwise nothing happens without
    // Activate, and with it a usable previous window goes before a usable owner. An owner that
    // exists but cannot be used gives none.
    const Case cases[] = {
        {{.OwnerExists = false, .Activate = true, .PreviousUsable = true},
         TReactivateTarget::PreviousActive},
        {{.OwnerExists = false, .Activate = false, .PreviousUsable = true},
         TReactivateTarget::None},
        {{.OwnerExists = true, .OwnerModal = true, .Activate = false}, TReactivateTarget::Owner},
        {{.OwnerExists = true, .OwnerUsable = true, .Activate = true, .PreviousUsable = true},
         TReactivateTarget::PreviousActive},
        {{.OwnerExists = true, .OwnerUsable = true, .Activate = true, .PreviousUsable = false},
         TReactivateTarget::Owner},
        {{.OwnerExists = true, .OwnerUsable = false, .Activate = true}, TReactivateTarget::None},
        {{.OwnerExists = true, .OwnerUsable = true, .Activate = false}, TReactivateTarget::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseReactivateTarget(c.facts), c.expected);
    }
}

TEST(Zoom, OnlyKnownPercents) {
    for (int ok : {100, 110, 125, 150})
        EXPECT_EQ(ValidZoomPercent(ok), ok);
    // An unknown percent falls back to 100 and is not moved to the nearest step: 120 does not
    // become 125.
    for (int bad : {0, 120, -100, 200})
        EXPECT_EQ(ValidZoomPercent(bad), 100);
}

TEST(FitWindowBounds, SizesPlacesAndKeepsWindowsInsideTheWorkArea) {
    // The work area starts at row 30 and ends before column 1280 and row 1024.
    const QRect area(0, 30, 1280, 994);
    struct Case {
        const char* what;
        TBoundsInput in;
        QRect expected;
        bool corrected;
    };
    // Centring gives (1280 - 400) / 2 = 440 and (994 - 300) / 2 = 347, without adding the area's
    // top of 30. Pushing in gives 1280 - 400 = 880 and 1024 - 300 = 724. A negative width rejects
    // the whole requested size, so the valid height of 100 is dropped too and the window stays
    // 300x200.
    const Case cases[] = {
        {"size only, position kept",
         {.Current = {100, 100, 10, 10}, .WorkArea = area, .Width = 400, .Height = 300},
         {100, 100, 400, 300},
         false},
        {"centred from the screen origin",
         {.Current = {0, 0, 10, 10}, .WorkArea = area, .Width = 400, .Height = 300, .Place = true},
         {440, 347, 400, 300},
         false},
        {"pushed in from the right and bottom",
         {.Current = {1100, 900, 400, 300}, .WorkArea = area},
         {880, 724, 400, 300},
         false},
        {"off every screen",
         {.Current = {-5000, -5000, 400, 300}, .WorkArea = area},
         {0, 30, 400, 300},
         false},
        {"larger than the work area",
         {.Current = {0, 0, 10, 10},
          .WorkArea = area,
          .Width = 3000,
          .Height = 2000,
          .Place = true},
         {0, 30, 1280, 994},
         true},
        {"zero size",
         {.Current = {50, 50, 0, 0}, .WorkArea = area, .Width = 0, .Height = 0},
         {50, 50, 160, 40},
         true},
        {"negative size",
         {.Current = {50, 50, 300, 200}, .WorkArea = area, .Width = -10, .Height = 100},
         {50, 50, 300, 200},
         true},
    };
    for (const auto& c : cases) {
        const TBoundsResult result = FitWindowBounds(c.in);
        EXPECT_EQ(result.Geometry, c.expected) << c.what;
        // The flag speaks of the size alone: a window that was just pushed back inside reports
        // false.
        EXPECT_EQ(result.SizeCorrected, c.corrected) << c.what;
    }
}

TEST(Cascade, OffsetFromTheNewestWindowOfTheSameClass) {
    const QRect area(0, 0, 1280, 1024);
    // Placed far from the candidates, so a result such as (125, 125) can only come from a
    // candidate's position plus 25.
    const QRect own(500, 500, 300, 200);
    auto window = [&](QPoint at, bool same = true) {
        return TCascadeCandidate{
            .SameClass = same, .Geometry = QRect(at, QSize(300, 200)), .WorkArea = area};
    };
    // Other classes and maximised windows are passed over.
    TCascadeCandidate maximized = window({10, 10});
    // Candidates are listed newest first, and the first suitable one decides. Here two are skipped
    // before the one at (100, 100) is used.
    maximized.Maximized = true;
    EXPECT_EQ(CascadeRect("app-about", false, own,
                          {window({0, 0}, false), maximized, window({100, 100})}),
              QRect(125, 125, 300, 200));
    // A candidate outside the work area stops the cascade.
    EXPECT_EQ(CascadeRect("app-about", false, own, {window({1000, 100}), window({100, 100})}),
              std::nullopt);
    // A chat window at its own stored place moves only when it lies exactly on another one.
    EXPECT_EQ(CascadeRect("chat", true, own, {window({100, 100}), window({500, 500})}),
              QRect(525, 525, 300, 200));
    // No other chat lies exactly on (500, 500), so the stored place is kept and no new rectangle
    // is returned.
    EXPECT_EQ(CascadeRect("chat", true, own, {window({100, 100})}), std::nullopt);
    // Without a stored place it follows the newest chat the user did not move.
    TCascadeCandidate moved = window({300, 300});
    // A chat that was moved or restored no longer marks the cascade's end, so the search goes on
    // to the one at (200, 200).
    moved.MovedOrRestored = true;
    EXPECT_EQ(CascadeRect("chat", false, own, {moved, window({200, 200})}),
              QRect(225, 225, 300, 200));
}

}  // namespace
