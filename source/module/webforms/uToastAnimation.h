#pragma once
// The notice toasts' animation, one timer tick at a time, with no window and no clock: the
// window places itself at Geometry(), takes Opacity(), runs its timer as Timer() says after
// every step and closes when Closed(). The growing toast rises from the bottom right corner of
// the work area in 5 px steps, waits the user's notification time and sinks away; the notice
// fades in where a compositor shows translucency, and grows without one; it then stays.

#include <QRect>
#include <QSize>

#include <optional>

enum class TToastStyle {
    Growing,     // grows, waits, shrinks and closes
    NoticeFade,  // full size at once, fades in, stays
    NoticeGrow,  // grows, stays
};

enum class TToastPhase { Placed, Growing, Fading, Waiting, Shrinking, Stayed, Closed };

class TToastAnimation {
public:
    static constexpr int StepPx = 5;
    static constexpr int StepMs = 20;
    static constexpr int FadeStepMs = 200;

    struct TTimer {
        bool Running = false;
        int IntervalMs = 0;
    };

    // popupTimeSeconds: how long a grown toast waits; 0 or less keeps it until it is closed.
    TToastAnimation(TToastStyle style, const QRect& workArea, QSize fullSize, int popupTimeSeconds);

    // After the window was first shown: the timer starts.
    void Start();
    // One tick of the timer.
    void Tick();
    // Asks a toast to close as soon as it has grown (at once when it has).
    void RequestClose();

    QRect Geometry() const { return FGeometry; }
    // Window opacity 0..255; std::nullopt while the window is drawn without translucency.
    std::optional<int> Opacity() const { return FOpacity; }
    TTimer Timer() const { return FTimer; }
    TToastPhase Phase() const { return FPhase; }
    bool ShowDone() const { return FShowDone; }
    bool Closed() const { return FPhase == TToastPhase::Closed; }

private:
    void Grown();
    void Shrink();

    TToastStyle FStyle;
    int FFullHeight;
    int FPopupTimeSeconds;
    QRect FGeometry;
    std::optional<int> FOpacity;
    TTimer FTimer;
    TToastPhase FPhase = TToastPhase::Placed;
    int FAlpha = 100;  // the fade's level in the 0..200 slider scale, stepped by 20
    bool FShowDone = false;
    bool FCloseRequested = false;
};

// Whether a growing toast plays the notification sound when it appears: only for "sound and
// notice window" (2), and never while the messenger is locked.
bool ToastPlaysSound(int notifyType, bool appLocked);
