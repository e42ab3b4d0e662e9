#pragma once
// The resize band around a sizeable skinned window: a ring 7 pixels wide just outside the
// owner, whose zones size the owner.

#include <QRect>
#include <QRegion>
#include <QSize>

#include <optional>

#include "uSkinGeometry.h"

constexpr int ShadowBandWidth = 7;

QRect ShadowBandRect(const QRect& owner);
QRect OwnerRectFromBand(const QRect& band);
// The band's shape in its own coordinates: its rectangle less the owner's.
QRegion ShadowBandRegion(QSize ownerSize);
// A limit of the owner as the band's: 14 more, 0 (none) stays 0.
int ShadowBandLimit(int ownerLimit);

struct TShadowHitInput {
    QSize OwnerSize;
    bool OwnerEnabled = true, OwnerSizeable = true, OwnerFixedSize = false, BandEnabled = true;
    bool SizeFree = true;
};
// The sizing zone at point (band coordinates); std::nullopt where the band does not size.
std::optional<TSkinHit> ShadowHitTest(const TShadowHitInput& input, QPoint point);
