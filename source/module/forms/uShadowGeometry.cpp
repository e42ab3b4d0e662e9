/*
 * Converts between an owner window's rectangle and the band around it, and finds which sizing zone
 * of the band a point hits. The hit test takes the owner's skin pieces, shifts them by the band
 * width into band coordinates and extends them outward over the ring, so the band sizes the way
 * the skin's own edges do.
 */
#include "uShadowGeometry.h"

namespace {

constexpr int B = ShadowBandWidth;

// Both ends are inclusive, so neighbouring zones can share a border line.
bool Within(int value, int from, int to) {
    return value >= from && value <= to;
}

}  // namespace

QRect ShadowBandRect(const QRect& owner) {
    return owner.adjusted(-B, -B, B, B);
}

QRect OwnerRectFromBand(const QRect& band) {
    return band.adjusted(B, B, -B, -B);
}

QRegion ShadowBandRegion(QSize ownerSize) {
    const QRegion full(0, 0, ownerSize.width() + 2 * B, ownerSize.height() + 2 * B);
    // The owner's rectangle lies wholly inside the full one, so xor acts as subtraction. A 100x50
    // owner gives a 114x64 rectangle with a 100x50 hole at 7,7.
    return full.xored(QRegion(B, B, ownerSize.width(), ownerSize.height()));
}

int ShadowBandLimit(int ownerLimit) {
    return ownerLimit > 0 ? ownerLimit + 2 * B : 0;
}

// Zones over the owner's skin pieces shifted by the band width; the last match wins.
std::optional<TSkinHit> ShadowHitTest(const TShadowHitInput& in, QPoint pt) {
    if (!in.OwnerEnabled || !in.OwnerSizeable || in.OwnerFixedSize || !in.BandEnabled ||
        !in.SizeFree) {
        return std::nullopt;
    }
    const TSkinPieces p = SkinPieces(in.OwnerSize.width(), in.OwnerSize.height(), false);
    const int x = pt.x(), y = pt.y();
    // QRect::right() and bottom() give the last pixel inside; these give the edge just past it,
    // where the band begins.
    auto right = [](const QRect& r) { return r.left() + r.width(); };
    auto bottom = [](const QRect& r) { return r.top() + r.height(); };
    std::optional<TSkinHit> hit;
    if (Within(x, p.Top.left() + B, right(p.Top) + B) && Within(y, 0, B))
        hit = TSkinHit::Top;
    if (Within(x, p.Bottom.left() + B, right(p.Bottom) + B) &&
        Within(y, bottom(p.Bottom) + B, bottom(p.Bottom) + 2 * B))
        hit = TSkinHit::Bottom;
    if (Within(x, 0, B) && Within(y, p.Left.top() + B, bottom(p.Left) + B))
        hit = TSkinHit::Left;
    if (Within(x, right(p.Right) + B, right(p.Right) + 2 * B) &&
        Within(y, p.Right.top() + B, bottom(p.Right) + B))
        hit = TSkinHit::Right;
    // Corners are tested after the sides so that they win on shared lines. For an owner 200x100,
    // Left covers y 42 to 103 and TopLeft y 0 to 42; at y 42 both match and TopLeft is kept.
    if (Within(x, 0, B) && Within(y, 0, bottom(p.TopLeft) + B))
        hit = TSkinHit::TopLeft;
    if (Within(x, 0, B) && Within(y, p.BottomLeft.top() + B, bottom(p.BottomLeft) + 2 * B))
        hit = TSkinHit::BottomLeft;
    if (Within(x, right(p.TopRight) + B, right(p.TopRight) + 2 * B) &&
        Within(y, 0, bottom(p.TopRight) + B))
        hit = TSkinHit::TopRight;
    if (Within(x, right(p.BottomRight) + B, right(p.BottomRight) + 2 * B) &&
        Within(y, p.BottomRight.top() + B, bottom(p.BottomRight) + 2 * B))
        hit = TSkinHit::BottomRight;
    return hit;
}
