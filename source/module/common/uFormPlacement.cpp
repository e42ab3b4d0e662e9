/*
 * Turns a window's saved bounds into the geometry it opens with, and converts those bounds to and
 * from their stored bytes. PlaceForm starts from a centred default and replaces it only when the
 * stored bounds, with right and bottom scaled by the zoom level, fit inside a single work area.
 * The scaled rectangle serves that test alone; the geometry returned has the stored size,
 * unscaled.
 */
#include "uFormPlacement.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>

TStoredPosition TStoredPosition::FromRect(const QRect& rect) {
    // QRect::right() is left + width - 1, so the outer edge is computed from the width: left 100
    // and width 800 store 900, not 899.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

std::optional<TStoredPosition> DecodeFormPosition(const QByteArray& bytes) {
    std::array<char, 16> record{};
    if (bytes.size() != qsizetype(record.size()))
        return std::nullopt;
    std::copy(bytes.begin(), bytes.end(), record.begin());
    const auto at = [&](int index) { return qFromLittleEndian<qint32>(record.data() + 4 * index); };
    return TStoredPosition{at(0), at(1), at(2), at(3)};
}

QByteArray EncodeFormPosition(const TStoredPosition& position) {
    QByteArray bytes(16, '\0');
    const qint32 numbers[] = {position.Left, position.Top, position.Right, position.Bottom};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(numbers[i], bytes.data() + 4 * i);
    return bytes;
}

bool IsRectOnWorkAreas(const QRect& rect, const QList<QRect>& workAreas) {
    return std::any_of(workAreas.begin(), workAreas.end(),
                       [&](const QRect& area) { return area.contains(rect); });
}

QRect ZoomedTestRect(const TStoredPosition& stored, int zoomLevel) {
    const auto scaled = [&](qint32 edge) { return qint32(std::lround(edge * zoomLevel / 100.0)); };
    // The two-point constructor takes inclusive corners, hence the -1: a stored right of 800 at
    // zoom 125 scales to 1000, and the last tested column is 999.
    return QRect(QPoint(stored.Left, stored.Top),
                 QPoint(scaled(stored.Right) - 1, scaled(stored.Bottom) - 1));
}

TFormPlacement PlaceForm(const std::optional<TStoredPosition>& stored, int zoomLevel,
                         const QList<QRect>& workAreas, const QRect& nearestWorkArea,
                         int defaultWidth, int defaultHeight) {
    TFormPlacement placement;
    // Centred within the nearest work area itself, wherever that monitor lies.
    placement.Geometry =
        QRect(nearestWorkArea.left() + (nearestWorkArea.width() - defaultWidth) / 2,
              nearestWorkArea.top() + (nearestWorkArea.height() - defaultHeight) / 2, defaultWidth,
              defaultHeight);
    if (!stored)
        return placement;
    // Decided before the work-area test, because the marker is not a real rectangle; Geometry
    // keeps the centred default.
    if (stored->IsMaximized()) {
        placement.Found = true;
        placement.Maximized = true;
        return placement;
    }
    if (IsRectOnWorkAreas(ZoomedTestRect(*stored, zoomLevel), workAreas)) {
        placement.Found = true;
        placement.Geometry = QRect(stored->Left, stored->Top, stored->Right - stored->Left,
                                   stored->Bottom - stored->Top);
    }
    return placement;
}
