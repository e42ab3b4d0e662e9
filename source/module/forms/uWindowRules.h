#pragma once
// The decisions of the client's windows, apart from any window: transparency arithmetic, the
// flash schedule, the shake path, the window re-activated on close, placement and cascade, zoom.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// Transparency slider: values 0..200 (200 opaque).
constexpr int TransparencyOpaque = 200;
int ClampTransparency(int value);  // above 200 or negative: 200
// Alpha (0..255) for a value restored at start, and for a grip dragged to value.
int RestoredTransparencyAlpha(int value);
int DraggedTransparencyAlpha(int value);
// The grip's left edge for value, and the value for a grip's left edge (clamped to its range).
int TransparencyGripLeft(int barLeft, int halfGripWidth, int value);
int TransparencyValueAt(int barLeft, int barWidth, int halfGripWidth, int gripLeft);

// Flashing an inactive window: at once, then seven times 1.5 s apart, then three times 2 s
// apart; the timer then keeps ticking without flashing until the window becomes active.
struct TFlashSchedule {
    static constexpr int FirstInterval = 1500, LaterInterval = 2000, SettledInterval = 100;
    static constexpr int StoppedTag = 999, FlashCount = 11, LaterFrom = 7;

    bool Running = false;
    int Tag = 0;
    int Interval = FirstInterval;

    struct TAction {
        bool Flash = false, PlaySound = false, BringToForeground = false;
    };
    // countsActive: visible, not minimised and the active window.
    TAction Start(bool countsActive, bool isForeground);
    TAction Stop(bool isForeground);  // the caller's own stop (Tag raised to 999)
    TAction Off(bool isForeground);
    TAction Tick(bool countsActive, bool isForeground);
    TAction ActiveChanged(bool active, bool isForeground);
};

// Shaking: 28 steps 30 ms apart, each an offset from the start position.
constexpr int ShakeSteps = 28;
constexpr int ShakeIntervalMs = 30;
QPoint ShakeOffset(int step);

// The window re-activated 300 ms after a window closes.
enum class TReactivateTarget { None, PreviousActive, Owner };
struct TCloseFacts {
    bool OwnerExists = false;
    bool OwnerUsable = false;  // visible and not minimised
    bool OwnerModal = false;
    bool Activate = false;
    bool PreviousUsable = false;  // the window active at opening: still visible, not minimised
};
TReactivateTarget ChooseReactivateTarget(const TCloseFacts& facts);

// Zoom percents the client knows; any other is reset to 100.
int ValidZoomPercent(int percent);

// The geometry a window opens with, inside the work area. requested: the wanted size (0 or
// negative: keep current), centred when centre is set. A size below minimum is raised to it.
struct TBoundsInput {
    QRect Current;
    QRect WorkArea;
    int Width = 0, Height = 0;
    bool Place = false;     // centre (measured from the screen origin)
    bool Restored = false;  // Current is a restored position: no centring
    QSize Floor{160, 40};
};
struct TBoundsResult {
    QRect Geometry;
    bool SizeCorrected = false;  // a zero, negative or too large size was corrected
    bool Moved = false;          // pushed into the work area
};
TBoundsResult FitWindowBounds(const TBoundsInput& input);

// One registered window as the cascade sees it, newest first.
struct TCascadeCandidate {
    bool SameClass = false, IsSelf = false, Maximized = false;
    bool MovedOrRestored = false;  // moved by the user or placed at its own stored position
    QRect Geometry;
    QRect WorkArea;  // of its monitor
};
constexpr int CascadeOffset = 25;
// The rectangle a new window takes, if any. keyName "chat" and "postit" follow their own rule.
std::optional<QRect> CascadeRect(const QString& keyName, bool positionRestored, QRect own,
                                 const QList<TCascadeCandidate>& newestFirst);
