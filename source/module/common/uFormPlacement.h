#pragma once
// Where a window opens: the decision over its stored position, the zoom level and the
// monitors' work areas, apart from any real window so that it can be checked on any layout.

#include <QByteArray>
#include <QList>
#include <QRect>

#include <optional>

// A window's bounds as stored: right and bottom lie just outside the window.
struct TStoredPosition {
    qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool IsMaximized() const { return Left == -1 && Top == -1; }
    static TStoredPosition Maximized() { return {-1, -1, 0, 0}; }
    static TStoredPosition FromRect(const QRect& rect);
};

// The 16-byte record (four signed 32-bit little-endian numbers); std::nullopt for any other size.
std::optional<TStoredPosition> DecodeFormPosition(const QByteArray& bytes);
QByteArray EncodeFormPosition(const TStoredPosition& position);

// Rect lies wholly within one of the work areas (edges may touch).
bool IsRectOnWorkAreas(const QRect& rect, const QList<QRect>& workAreas);

// The stored rectangle with right and bottom scaled by the zoom level, as it is tested.
QRect ZoomedTestRect(const TStoredPosition& stored, int zoomLevel);

struct TFormPlacement {
    bool Found = false;
    bool Maximized = false;
    QRect Geometry;
};

// Centred with the default size in the nearest work area, unless a stored position applies.
TFormPlacement PlaceForm(const std::optional<TStoredPosition>& stored, int zoomLevel,
                         const QList<QRect>& workAreas, const QRect& nearestWorkArea,
                         int defaultWidth, int defaultHeight);
