/*
 * Computes where the skin's pieces and caption buttons lie and what a given point hits. SkinPieces
 * divides the window into corners, edges and centre; SkinHitTest checks a point first against
 * those pieces and then against the caption controls, a later match replacing an earlier one.
 * LayoutCaptionButtons supplies rectangles for those controls by moving a cursor leftward from the
 * right edge, and the label gets the width that remains. The last functions translate a hit into
 * window edges and a cursor shape.
 */
#include "uSkinGeometry.h"

namespace {

constexpr int CornerWidth = 3;
constexpr int BottomHeight = 4;
constexpr int TopSizingRows = 3;  // the top edge sizes only in its first three rows

bool InRect(const QRect& rect, QPoint point) {
    // Right and bottom edges exclusive, as rectangles of pieces are.
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() &&
           point.y() >= rect.top() && point.y() < rect.top() + rect.height();
}

bool InControl(const std::optional<QRect>& rect, QPoint point) {
    return rect && InRect(*rect, point);
}

}  // namespace

// At 200x100 with the full skin, Top spans x 3 to 196, and Left starts at 35 and is 61 high,
// ending where the 4-pixel bottom pieces begin at 96. In only-border mode the corners shrink to 1
// pixel in width but keep their heights, while Top and Bottom become single rows.
TSkinPieces SkinPieces(int W, int H, bool onlyBorder) {
    const int corner = onlyBorder ? 1 : CornerWidth;
    TSkinPieces p;
    p.TopLeft = QRect(0, 0, corner, SkinCaptionHeight);
    p.TopRight = QRect(W - corner, 0, corner, SkinCaptionHeight);
    p.BottomLeft = QRect(0, H - BottomHeight, corner, BottomHeight);
    p.BottomRight = QRect(W - corner, H - BottomHeight, corner, BottomHeight);
    p.Top = onlyBorder ? QRect(1, 0, W - 2, 1) : QRect(CornerWidth, 0, W - 6, SkinCaptionHeight);
    p.Bottom = onlyBorder ? QRect(1, H - 1, W - 2, 1) : QRect(CornerWidth, H - 4, W - 6, 4);
    p.Left = QRect(0, SkinCaptionHeight, 1, H - 39);
    p.Right = QRect(W - 1, SkinCaptionHeight, 1, H - 39);
    p.Center = QRect(1, SkinCaptionHeight, W - 2, H - 39);
    return p;
}

TSkinInset SkinInset(bool onlyBorder) {
    // The empty braces take the struct's defaults: 1, 35, 1 and 4.
    return onlyBorder ? TSkinInset{1, 1, 1, 1} : TSkinInset{};
}

QRect SkinClientRect(int W, int H, bool onlyBorder) {
    const TSkinInset inset = SkinInset(onlyBorder);
    // For 200x100 this is 1,35 with size 198x61, the same as the Center piece; in only-border mode
    // it is 1,1 with size 198x98.
    return QRect(inset.Left, inset.Top, W - inset.Left - inset.Right, H - inset.Top - inset.Bottom);
}

bool IsSizingHit(TSkinHit hit) {
    // Relies on the enum keeping the four edges and four corners in one unbroken run from Left to
    // BottomRight.
    return hit >= TSkinHit::Left && hit <= TSkinHit::BottomRight;
}

bool IsSystemButtonHit(TSkinHit hit) {
    return hit >= TSkinHit::Minimize && hit <= TSkinHit::Close;
}

std::optional<TSkinHit> SkinHitTest(const TSkinHitInput& in, QPoint point) {
    if (!in.Enabled || !in.SizeFree) {
        return std::nullopt;
    }
    // A point that nothing below claims stays Caption, even in the centre of the window.
    TSkinHit result = TSkinHit::Caption;
    if (in.Sizeable && !in.Maximized && !in.FixedSize) {
        const TSkinPieces p = SkinPieces(in.ClientWidth, in.ClientHeight, in.OnlyBorder);
        // The pairs hold references into p, so p has to outlive this table.
        const std::pair<const QRect&, TSkinHit> zones[] = {
            {p.Bottom, TSkinHit::Bottom},
            {p.Left, TSkinHit::Left},
            {p.Right, TSkinHit::Right},
            {p.TopLeft, TSkinHit::TopLeft},
            {p.BottomLeft, TSkinHit::BottomLeft},
            {p.TopRight, TSkinHit::TopRight},
            {p.BottomRight, TSkinHit::BottomRight},
        };
        if (InRect(p.Top, point)) {
            // Only the Top piece is limited to three rows. The upper corners size over their full
            // 35 rows, so 1,20 is TopLeft while 50,20 is Caption.
            result = point.y() < TopSizingRows ? TSkinHit::Top : TSkinHit::Caption;
        }
        // The loop does not stop at a match, so the order decides where pieces overlap in a small
        // window. At a height of 30, TopLeft and BottomLeft share rows 26 to 29 and BottomLeft,
        // listed later, wins.
        for (const auto& [rect, hit] : zones) {
            if (InRect(rect, point)) {
                result = hit;
            }
        }
    }
    // Tested after the sizing zones so that a control lying over an edge or corner wins there.
    const TCaptionControls& c = in.Controls;
    if (InControl(c.CaptionLabel, point)) {
        result = TSkinHit::Caption;
    }
    if (InControl(c.Close, point)) {
        result = TSkinHit::Close;
    }
    if (InControl(c.MaxRestore, point)) {
        result = in.Maximized ? TSkinHit::Restore : TSkinHit::Maximize;
    }
    if (InControl(c.Minimize, point)) {
        result = TSkinHit::Minimize;
    }
    // These four report Client, even where they lie over the label or a sizing zone.
    for (const auto* rect : {&c.StayOnTop, &c.MainMenu, &c.TransparencyBar, &c.TransparencyGrip}) {
        if (InControl(*rect, point)) {
            result = TSkinHit::Client;
        }
    }
    return result;
}

int CaptionButtonTop(int buttonHeight) {
    // Centred in the 35-pixel caption and moved down 3: a height of 14 gives 10 + 3 = 13, a height
    // of 9 gives 16.
    return (SkinCaptionHeight - buttonHeight) / 2 + 3;
}

TCaptionLayout LayoutCaptionButtons(int clientWidth, bool onlyBorder,
                                    const TCaptionButtonSpec& spec) {
    TCaptionLayout layout;
    // With a width of 200 and the default spec, the cursor starts at 193, then Close goes to 176,
    // maximise to 159 and minimise to 142.
    int cursor = clientWidth - CaptionRightMargin;
    auto place = [&](QSize size, int gap, int extraTop) {
        const int left = cursor - size.width() - gap;
        // Only the top changes in only-border mode; the horizontal places and the cursor come out
        // the same.
        const int top = onlyBorder ? OffScreenTop : CaptionButtonTop(size.height()) + extraTop;
        // Each button moves the cursor to its own left edge, so a hidden button takes no room and
        // the calls must run from right to left.
        cursor = left;
        return QRect(QPoint(left, top), size);
    };
    layout.Controls.Close = place(spec.Close, CaptionButtonGap, 0);
    if (spec.ShowMaxRestore) {
        layout.Controls.MaxRestore = place(spec.MaxRestore, CaptionButtonGap, 0);
    }
    if (spec.ShowMinimize) {
        layout.Controls.Minimize = place(spec.Minimize, CaptionButtonGap, 0);
    }
    if (spec.ShowStayOnTop) {
        layout.Controls.StayOnTop = place(spec.StayOnTop, CaptionOptionalButtonGap, 1);
    }
    if (spec.ShowMainMenu) {
        layout.Controls.MainMenu = place(spec.MainMenu, CaptionOptionalButtonGap, 0);
    }
    if (spec.ShowTransparency) {
        // The 11 pixels leave room for the grip, which sticks out past the bar. From a cursor of
        // 142 the 50-pixel bar starts at 81 and ends at 131.
        const int barLeft = cursor - spec.TransparencyBar.width() - 11;
        const int barTop =
            onlyBorder ? OffScreenTop : (SkinCaptionHeight - spec.TransparencyBar.height()) / 2 + 3;
        layout.Controls.TransparencyBar = QRect(QPoint(barLeft, barTop), spec.TransparencyBar);
        // Centres the grip on the bar's right end: with the bar ending at 131, a 16-pixel grip
        // covers 123 to 139, still 3 short of the button at 142.
        const int gripLeft =
            barLeft + spec.TransparencyBar.width() - spec.TransparencyGrip.width() / 2;
        const int gripTop =
            onlyBorder ? OffScreenTop : CaptionButtonTop(spec.TransparencyGrip.height()) + 1;
        layout.Controls.TransparencyGrip = QRect(QPoint(gripLeft, gripTop), spec.TransparencyGrip);
        cursor = barLeft;
    }
    layout.RightCursor = cursor;
    return layout;
}

int CaptionLabelWidth(const TCaptionLayout& layout) {
    // With the default buttons at width 200 this is 142 - 10 - 3 = 129. It is not clamped, so a
    // very narrow window gives a negative width.
    return layout.RightCursor - CaptionLabelLeft - 3;
}

Qt::Edges EdgesOfHit(TSkinHit hit) {
    switch (hit) {
        case TSkinHit::Left:
            return Qt::LeftEdge;
        case TSkinHit::Right:
            return Qt::RightEdge;
        case TSkinHit::Top:
            return Qt::TopEdge;
        case TSkinHit::Bottom:
            return Qt::BottomEdge;
        // A corner moves two edges at once, so its result combines both flags.
        case TSkinHit::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        case TSkinHit::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case TSkinHit::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case TSkinHit::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        default:
            return {};
    }
}

Qt::CursorShape CursorOfHit(TSkinHit hit) {
    switch (hit) {
        case TSkinHit::Left:
        case TSkinHit::Right:
            return Qt::SizeHorCursor;
        case TSkinHit::Top:
        case TSkinHit::Bottom:
            return Qt::SizeVerCursor;
        case TSkinHit::TopLeft:
        case TSkinHit::BottomRight:
            // The cursor's diagonal runs from top left to bottom right, so these two opposite
            // corners share it; the other pair takes the mirrored one.
            return Qt::SizeFDiagCursor;
        case TSkinHit::TopRight:
        case TSkinHit::BottomLeft:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}
