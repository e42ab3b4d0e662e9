#pragma once
// The drawing of the handwriting pad, apart from its window: the tools, the rubber band drawn
// by XOR while a line or shape is dragged, and the undo snapshots (the newest 30 strokes).

#include <QColor>
#include <QImage>
#include <QPoint>

#include <deque>

class THandWritingPad {
public:
    enum TTool { ToolNone = 0, ToolPencil = 1, ToolLine = 2, ToolRectangle = 3, ToolEllipse = 4 };
    static constexpr int UndoDepth = 30;
    static constexpr int DefaultThickness = 5;

    explicit THandWritingPad(QSize size);

    const QImage& Surface() const { return FSurface; }
    // A larger surface keeps the drawing at its top left; the new part is white.
    void Resize(QSize size);

    TTool Tool() const { return FTool; }
    void SetTool(TTool tool) { FTool = tool; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color) { FColor = color; }
    int Thickness() const { return FThickness; }
    // Taken at the next press.
    void SetThickness(int thickness) { FThickness = thickness; }

    void Press(QPoint at, Qt::MouseButton button);
    void Move(QPoint at, Qt::MouseButtons buttons);
    void Release(QPoint at, Qt::MouseButton button);
    bool Drawing() const { return FDrawing; }

    // Steps back one stroke; false when nothing is left to undo.
    bool Undo();
    // -1 when there is nothing to undo, else the newest snapshot's index (at most 29).
    int SnapshotIndex() const { return static_cast<int>(FSnapshots.size()) - 1; }

private:
    enum class TMode { Copy, Xor };
    void DrawShape(QPoint from, QPoint to, TMode mode, const QColor& color);

    QImage FSurface;
    std::deque<QImage> FSnapshots;
    TTool FTool = ToolNone;
    QColor FColor = Qt::black;
    int FThickness = DefaultThickness;
    int FPenWidth = DefaultThickness;
    QPoint FStart, FEnd;
    bool FDrawing = false;
    bool FLineDrawn = false;
};
