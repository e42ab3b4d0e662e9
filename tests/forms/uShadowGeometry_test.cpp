/*
 * Checks the geometry of the shadow band, a ring seven pixels wide around a window, and the sizing
 * zones on it. Points on the band count from the band's own corner, so the owner starts at (7, 7).
 * The functions take plain rectangles and flags, so no window is opened.
 */
#include "uShadowGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ShadowBand, RingAroundTheOwnerNeverCoversIt) {
    const QRect owner(100, 100, 400, 300);
    const QRect band = ShadowBandRect(owner);
    // Seven pixels are added on each side: 100 - 7 = 93 and 400 + 14 = 414.
    EXPECT_EQ(band, QRect(93, 93, 414, 314));
    EXPECT_EQ(OwnerRectFromBand(band), owner);
    const QRegion ring = ShadowBandRegion(owner.size());
    EXPECT_TRUE(ring.contains(QPoint(0, 0)));
    EXPECT_TRUE(ring.contains(QPoint(413, 313)));
    EXPECT_FALSE(ring.contains(QPoint(7, 7)));
    // The owner's last pixel in band coordinates is 7 + 399 = 406 across and 7 + 299 = 306 down.
    EXPECT_FALSE(ring.contains(QPoint(406, 306)));
    EXPECT_FALSE(ring.contains(QPoint(200, 150)));
}

TEST(ShadowBand, LimitsAreTheOwnersPlusFourteen) {
    EXPECT_EQ(ShadowBandLimit(300), 314);
    // Zero stays zero and does not become 14.
    EXPECT_EQ(ShadowBandLimit(0), 0);
}

TEST(ShadowBand, ZonesSizeTheOwnerUnlessItIsFixed) {
    TShadowHitInput in;
    in.OwnerSize = QSize(400, 300);
    const std::pair<QPoint, TSkinHit> cases[] = {
        {{200, 3}, TSkinHit::Top},        {{200, 310}, TSkinHit::Bottom},
        {{3, 150}, TSkinHit::Left},       {{410, 150}, TSkinHit::Right},
        {{3, 3}, TSkinHit::TopLeft},      {{410, 3}, TSkinHit::TopRight},
        {{3, 310}, TSkinHit::BottomLeft}, {{410, 310}, TSkinHit::BottomRight},
    };
    for (const auto& [point, hit] : cases) {
        EXPECT_EQ(ShadowHitTest(in, point), hit) << point.x() << "," << point.y();
    }
    // Each condition alone switches sizing off. The unary plus turns the lambdas into function
    // pointers, giving the list a single element type.
    for (auto change : {+[](TShadowHitInput& i) { i.OwnerFixedSize = true; },
                        +[](TShadowHitInput& i) { i.OwnerSizeable = false; },
                        +[](TShadowHitInput& i) { i.OwnerEnabled = false; },
                        +[](TShadowHitInput& i) { i.BandEnabled = false; }}) {
        TShadowHitInput fixed = in;
        change(fixed);
        EXPECT_EQ(ShadowHitTest(fixed, {410, 150}), std::nullopt);
    }
}

}  // namespace
