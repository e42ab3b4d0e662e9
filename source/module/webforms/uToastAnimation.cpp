/*
 * Steps a toast's rectangle, opacity and timer request through its phases. The constructor works
 * out the starting rectangle, Start() leaves Placed, and Tick() then makes one change of the
 * current phase. A finished rise or fade ends in Grown(), which chooses between closing, waiting
 * and staying. Nothing here locks, so calls must come one after another, and the caller has to
 * read Timer() after each step because a phase change may alter the interval or stop it.
 */
#include "uToastAnimation.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int FadeStepLevel = 20;
constexpr int OpaqueAlpha = 255;

// A level of the 0..200 slider scale as window opacity: 55 for 0, opaque from 200 on.
int OpacityOfLevel(int level) {
    return level >= 200 ? OpaqueAlpha : std::clamp(level + 55, 0, OpaqueAlpha);
}

}  // namespace

TToastAnimation::TToastAnimation(TToastStyle style, const QRect& workArea, QSize fullSize,
                                 int popupTimeSeconds)
    : FStyle(style), FFullHeight(fullSize.height()), FPopupTimeSeconds(popupTimeSeconds) {
    // The edges are summed from position and size because QRect::right() and bottom() lie one
    // pixel short of them. A work area ending at 1920 puts a 250 px wide toast at x 1668, leaving
    // a 2 px gap.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    const int left = right - fullSize.width() - 2;
    if (style == TToastStyle::NoticeFade) {
        FGeometry = QRect(left, bottom - FFullHeight, fullSize.width(), FFullHeight);
        FOpacity = OpacityOfLevel(0);
    } else {
        FGeometry = QRect(left, bottom - StepPx, fullSize.width(), StepPx);
    }
}

void TToastAnimation::Start() {
    // A repeated Start() changes nothing, so showing the window again cannot restart the
    // animation.
    if (FPhase != TToastPhase::Placed) {
        return;
    }
    const bool fade = FStyle == TToastStyle::NoticeFade;
    FPhase = fade ? TToastPhase::Fading : TToastPhase::Growing;
    FTimer = {true, fade ? FadeStepMs : StepMs};
}

void TToastAnimation::Tick() {
    switch (FPhase) {
        case TToastPhase::Growing:
            if (FGeometry.height() >= FFullHeight) {
                Grown();
            } else {
                // The last step is cut to what is missing: a height of 88 is reached as 5, 10 and
                // so on to 85, then 88. Only the top edge moves, and the following tick calls
                // Grown().
                const int step = std::min(StepPx, FFullHeight - FGeometry.height());
                FGeometry.adjust(0, -step, 0, 0);
            }
            return;
        case TToastPhase::Fading:
            // FAlpha starts at 100, so the ticks set opacities 155, 175, 195, 215, 235 and then
            // 255 three times; the ninth finds 260 and ends the fade.
            if (FAlpha < OpaqueAlpha) {
                FOpacity = OpacityOfLevel(FAlpha);
                FAlpha += FadeStepLevel;
            } else {
                FOpacity.reset();
                Grown();
            }
            return;
        case TToastPhase::Waiting:
            // The whole waiting time is one interval, so its single tick only switches to the fast
            // shrink timer.
            FPhase = TToastPhase::Shrinking;
            FTimer = {true, StepMs};
            return;
        case TToastPhase::Shrinking:
            Shrink();
            return;
        case TToastPhase::Placed:
        case TToastPhase::Stayed:
        case TToastPhase::Closed:
            FTimer = {};
            return;
    }
}

void TToastAnimation::Grown() {
    FShowDone = true;
    FTimer = {};
    if (FCloseRequested) {
        FPhase = TToastPhase::Closed;
        return;
    }
    if (FStyle != TToastStyle::Growing) {
        FPhase = TToastPhase::Stayed;
        return;
    }
    // A notification time of 0 keeps the toast: no timer at all rather than one of 0 ms,
    // which would fire without pause.
    if (FPopupTimeSeconds > 0) {
        // Capping at 2147483 seconds keeps the product in milliseconds within an int.
        const int maxSeconds = std::numeric_limits<int>::max() / 1000;
        FTimer = {true, std::min(FPopupTimeSeconds, maxSeconds) * 1000};
        FPhase = TToastPhase::Waiting;
    } else {
        FPhase = TToastPhase::Stayed;
    }
}

void TToastAnimation::Shrink() {
    if (FGeometry.height() <= 0) {
        FTimer = {};
        FPhase = TToastPhase::Closed;
        return;
    }
    // A height of 5 or less goes in one step, so the height ends at exactly 0; the next tick then
    // closes.
    const int step = FGeometry.height() < StepPx + 1 ? FGeometry.height() : StepPx;
    FGeometry.adjust(0, step, 0, 0);
}

void TToastAnimation::RequestClose() {
    FCloseRequested = true;
    // Before the toast has grown only the flag is kept, and Grown() acts on it.
    if (FShowDone) {
        FTimer = {};
        FPhase = TToastPhase::Closed;
    }
}

bool ToastPlaysSound(int notifyType, bool appLocked) {
    return notifyType == 2 && !appLocked;
}
