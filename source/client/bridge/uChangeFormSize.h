#pragma once
// The size and limits a page asks of a window: each direction in mode 1 (keep the left or top
// edge) or mode 2 (keep the right or bottom edge), any other mode leaving it alone; the result
// kept inside the work area of the window's monitor.

#include <QRect>

#include <optional>

struct TFormSizeLimits {
    int MinWidth = 0, MinHeight = 0;
    int MaxWidth = 0, MaxHeight = 0;  // 0: no limit
    bool operator==(const TFormSizeLimits&) const = default;
};

struct TFormSizeRequest {
    int HorizontalMode = 0, VerticalMode = 0;
    int Width = 0, Height = 0;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

struct TFormSizePlan {
    QRect Geometry;
    TFormSizeLimits Limits;
};

// std::nullopt when nothing changes: a negative size, or neither direction in mode 1 or 2.
std::optional<TFormSizePlan> PlanChangeFormSize(const QRect& geometry,
                                                const TFormSizeLimits& limits,
                                                const TFormSizeRequest& request,
                                                const QRect& workArea);
