/*
 * Computes window decisions from plain values, so the caller gathers the facts beforehand and
 * carries out the result. Only the flash schedule keeps state between calls: its tag, interval and
 * running flag carry over from one tick to the next. The other functions depend on their arguments
 * alone.
 */
#include "uWindowRules.h"

#include <algorithm>

int ClampTransparency(int value) {
    return value < 0 || value > TransparencyOpaque ? TransparencyOpaque : value;
}

// A restored value is applied 13 steps above a dragged one; both saturate at opaque.
int RestoredTransparencyAlpha(int value) {
    return std::min(255, ClampTransparency(value) + 13 + 55);
}

// A negative value means fully dragged down here, giving 55, while a restored negative counts as
// opaque. A value of 100 gives 155 when dragged and 168 when restored.
int DraggedTransparencyAlpha(int value) {
    return std::min(255, std::clamp(value, 0, TransparencyOpaque) + 55);
}

int TransparencyGripLeft(int barLeft, int halfGripWidth, int value) {
    return barLeft + ClampTransparency(value) / 4 - halfGripWidth;
}

// Inverse of TransparencyGripLeft for a bar 50 wide: the ratio is 200 / 50 = 4, so a grip 25
// pixels from the start gives 100, and 100 / 4 leads back to 25. The zero test avoids a division
// by zero.
int TransparencyValueAt(int barLeft, int barWidth, int halfGripWidth, int gripLeft) {
    const int start = barLeft - halfGripWidth;
    const int ratio = barWidth > 0 ? TransparencyOpaque / barWidth : 0;
    return ratio * std::clamp(gripLeft - start, 0, barWidth);
}

// The counters are reset before the active test, so each start begins a fresh schedule even if an
// earlier one had settled.
TFlashSchedule::TAction TFlashSchedule::Start(bool countsActive, bool isForeground) {
    Tag = 0;
    Interval = FirstInterval;
    if (countsActive) {
        return Stop(isForeground);
    }
    Running = true;
    return {.Flash = true, .PlaySound = true};
}

TFlashSchedule::TAction TFlashSchedule::Stop(bool isForeground) {
    if (!Running) {
        return {};
    }
    Tag = StoppedTag;
    return Off(isForeground);
}

// Unlike Stop, this asks for the foreground even when nothing was flashing.
TFlashSchedule::TAction TFlashSchedule::Off(bool isForeground) {
    if (Running) {
        Running = false;
        Tag = 0;
    }
    return {.BringToForeground = !isForeground};
}

TFlashSchedule::TAction TFlashSchedule::Tick(bool countsActive, bool isForeground) {
    if (!Running) {
        return {};
    }
    if (countsActive) {
        return Stop(isForeground);
    }
    if (Tag >= StoppedTag) {
        ++Tag;
        return {};
    }
    // Once the active state has changed during a run, ticks do nothing more until Stop or a new
    // Start.
    if (Interval == SettledInterval) {
        return {};
    }
    ++Tag;
    // The seventh tick still comes after 1500 ms and only then lengthens the wait; ticks 8 to 10
    // flash at 2000 ms, and the eleventh no longer does.
    if (Tag >= LaterFrom) {
        Interval = LaterInterval;
    }
    return {.Flash = Tag < FlashCount};
}

TFlashSchedule::TAction TFlashSchedule::ActiveChanged(bool active, bool isForeground) {
    if (Running || Tag >= StoppedTag) {
        Interval = SettledInterval;
    }
    return active && Running ? Stop(isForeground) : TAction{};
}

QPoint ShakeOffset(int step) {
    static constexpr QPoint offsets[] = {{-4, 4}, {4, -4}, {4, 4}, {-4, -4}};
    // The remainder of a negative step is negative in C++, so 4 is added: step -1 gives index 3.
    return offsets[((step % 4) + 4) % 4];
}

TReactivateTarget ChooseReactivateTarget(const TCloseFacts& f) {
    if (!f.OwnerExists) {
        return f.Activate && f.PreviousUsable ? TReactivateTarget::PreviousActive
                                              : TReactivateTarget::None;
    }
    // A modal window's owner comes first, even when Activate is false or the owner is not usable.
    if (f.OwnerModal) {
        return TReactivateTarget::Owner;
    }
    if (!f.Activate) {
        return TReactivateTarget::None;
    }
    if (f.PreviousUsable) {
        return TReactivateTarget::PreviousActive;
    }
    return f.OwnerUsable ? TReactivateTarget::Owner : TReactivateTarget::None;
}

int ValidZoomPercent(int percent) {
    return percent == 100 || percent == 110 || percent == 125 || percent == 150 ? percent : 100;
}

// The order matters: size, minimum, centring, shrinking to the work area, then pushing inside. The
// work area therefore wins over the minimum size.
TBoundsResult FitWindowBounds(const TBoundsInput& in) {
    TBoundsResult out;
    QRect g = in.Current;
    if (in.Width > 0 && in.Height > 0) {
        g.setSize(QSize(in.Width, in.Height));
    } else if (in.Width != 0 || in.Height != 0) {
        out.SizeCorrected = true;
    }
    if (g.width() < in.Floor.width() || g.height() < in.Floor.height()) {
        g.setSize(g.size().expandedTo(in.Floor));
        out.SizeCorrected = true;
    }
    if (in.Place && !in.Restored) {
        g.moveTo((in.WorkArea.width() - g.width()) / 2, (in.WorkArea.height() - g.height()) / 2);
    }
    const QRect area = in.WorkArea;
    if (area.isValid()) {
        if (g.width() > area.width()) {
            g.setWidth(area.width());
            out.SizeCorrected = true;
        }
        if (g.height() > area.height()) {
            g.setHeight(area.height());
            out.SizeCorrected = true;
        }
        // Taken after centring and shrinking, so Moved reports only the push into the work area.
        const QRect before = g;
        if (g.right() > area.right())
            g.moveRight(area.right());
        if (g.left() < area.left())
            g.moveLeft(area.left());
        if (g.bottom() > area.bottom())
            g.moveBottom(area.bottom());
        if (g.top() < area.top())
            g.moveTop(area.top());
        out.Moved = g.topLeft() != before.topLeft();
    }
    out.Geometry = g;
    return out;
}

std::optional<QRect> CascadeRect(const QString& keyName, bool positionRestored, QRect own,
                                 const QList<TCascadeCandidate>& newestFirst) {
    const bool perItem = keyName == u"chat" || keyName == u"postit";
    for (const TCascadeCandidate& other : newestFirst) {
        if (!other.SameClass || other.IsSelf || other.Maximized) {
            continue;
        }
        const QRect candidate(other.Geometry.topLeft() + QPoint(CascadeOffset, CascadeOffset),
                              own.size());
        // The search ends here instead of trying older windows, so a new window is not cascaded
        // past the edge.
        if (!other.WorkArea.contains(candidate)) {
            return std::nullopt;
        }
        if (!perItem) {
            return candidate;
        }
        // A restored note or chat steps aside only when it would cover another exactly: at 100,100
        // on top of one at 100,100 it goes to 125,125.
        if (positionRestored) {
            if (other.Geometry.topLeft() == own.topLeft()) {
                return candidate;
            }
            continue;
        }
        if (!other.MovedOrRestored) {
            return candidate;
        }
    }
    return std::nullopt;
}
