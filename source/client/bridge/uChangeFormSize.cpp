/*
 * Works out a window's new rectangle and size limits without touching the window. The request is
 * handled as two independent spans, across and down: ApplyMode sets each, KeepInside fits it to
 * the work area, and the plan joins them.
 */
#include "uChangeFormSize.h"

#include <algorithm>

namespace {

struct TSpan {
    int Start = 0, Length = 0, Min = 0, Max = 0;
};

// One direction of the request; false when its mode leaves it alone.
bool ApplyMode(int mode, int size, int givenMin, int givenMax, TSpan& span) {
    if (mode != 1 && mode != 2) {
        return false;
    }
    if (mode == 2) {
        // From Start 100 and Length 400, size 500 gives Start 0, and the end stays at 500. This
        // needs the old Length, so it comes before the assignment below.
        span.Start -= size - span.Length;  // the far edge stays
    }
    // A minimum above the new size is lowered to it and a maximum below it is raised, so the
    // limits admit the size.
    span.Min = std::min(size, givenMin);
    span.Max = givenMax < 1 ? 0 : std::max(size, givenMax);
    span.Length = size;
    return true;
}

// Length is cut first, so the shift that follows cannot push Start before the area.
void KeepInside(TSpan& span, int areaStart, int areaLength) {
    span.Length = std::min(span.Length, areaLength);
    span.Min = std::min(span.Min, span.Length);
    if (span.Start + span.Length > areaStart + areaLength) {
        span.Start = areaStart + areaLength - span.Length;
    }
    span.Start = std::max(span.Start, areaStart);
}

}  // namespace

std::optional<TFormSizePlan> PlanChangeFormSize(const QRect& geometry,
                                                const TFormSizeLimits& limits,
                                                const TFormSizeRequest& request,
                                                const QRect& workArea) {
    const TFormSizeRequest& r = request;
    if (std::min({r.Width, r.Height, r.MinWidth, r.MinHeight, r.MaxWidth, r.MaxHeight}) < 0) {
        return std::nullopt;
    }
    TSpan h{geometry.left(), geometry.width(), limits.MinWidth, limits.MaxWidth};
    TSpan v{geometry.top(), geometry.height(), limits.MinHeight, limits.MaxHeight};
    const bool horizontal = ApplyMode(r.HorizontalMode, r.Width, r.MinWidth, r.MaxWidth, h);
    const bool vertical = ApplyMode(r.VerticalMode, r.Height, r.MinHeight, r.MaxHeight, v);
    if (!horizontal && !vertical) {
        return std::nullopt;
    }
    // A direction its mode left alone is fitted here too, once the other one changes.
    if (workArea.isValid()) {
        KeepInside(h, workArea.left(), workArea.width());
        KeepInside(v, workArea.top(), workArea.height());
    }
    return TFormSizePlan{QRect(h.Start, v.Start, h.Length, v.Length),
                         TFormSizeLimits{h.Min, v.Min, h.Max, v.Max}};
}
