/*
 * Keeps a drawing in one image and changes it stroke by stroke. Press stores an undo snapshot and
 * starts the stroke, Move extends it, and Release draws the final shape in colour. A dragged line
 * or shape is drawn into the same image by XOR, so each preview has to be removed with exactly the
 * same points and width before the next is drawn.
 */
#include "uHandWritingPad.h"

#include <QPainter>

THandWritingPad::THandWritingPad(QSize size) : FSurface(size, QImage::Format_RGB32) {
    FSurface.fill(Qt::white);
}

void THandWritingPad::Resize(QSize size) {
    // The surface only grows, each side by itself: 400x300 asked for 500x200 becomes 500x300.
    if (size.width() <= FSurface.width() && size.height() <= FSurface.height()) {
        return;
    }
    QImage larger(size.expandedTo(FSurface.size()), QImage::Format_RGB32);
    larger.fill(Qt::white);
    QPainter(&larger).drawImage(0, 0, FSurface);
    FSurface = larger;
}

void THandWritingPad::DrawShape(QPoint from, QPoint to, TMode mode, const QColor& color) {
    // A shape of no size is no rubber band: nothing to draw, nothing to remove later.
    if (mode == TMode::Xor && from == to && (FTool == ToolRectangle || FTool == ToolEllipse)) {
        return;
    }
    QPainter painter(&FSurface);
    // On a pixel 0x2040FF the first pass gives 0xDFBF00 and the second gives 0x2040FF back.
    if (mode == TMode::Xor) {
        // White XOR inverts; the same shape drawn twice puts every pixel back.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    painter.setPen(QPen(color, FPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A drag up or to the left gives a negative size, which normalized turns round.
    const QRect box = QRect(from, to).normalized();
    switch (FTool) {
        case ToolRectangle:
            painter.drawRect(box);
            break;
        case ToolEllipse:
            painter.drawEllipse(box);
            break;
        default:
            painter.drawLine(from, to);
    }
}

void THandWritingPad::Press(QPoint at, Qt::MouseButton button) {
    if (button != Qt::LeftButton || FTool == ToolNone) {
        return;
    }
    // The 31st press drops the oldest snapshot, so at most 30 images are held.
    if (FSnapshots.size() == UndoDepth) {
        FSnapshots.pop_front();
    }
    FSnapshots.push_back(FSurface.copy());
    FStart = FEnd = at;
    // The width is fixed for the whole stroke. If SetThickness took effect during a drag, the XOR
    // that removes the preview would miss pixels or invert extra ones.
    FPenWidth = FThickness;
    FLineDrawn = false;
    FDrawing = true;
}

void THandWritingPad::Move(QPoint at, Qt::MouseButtons buttons) {
    if (!FDrawing || !(buttons & Qt::LeftButton)) {
        return;
    }
    switch (FTool) {
        case ToolPencil:
            DrawShape(FStart, at, TMode::Copy, FColor);
            // The next segment starts where this one ended, so the pencil line has no gaps.
            FStart = at;
            break;
        case ToolLine:
            // DrawShape does not skip a line of no length, so the first move must not remove one
            // that was never drawn. From 10, a move to 20 only draws; a move to 30 removes 10-20
            // and then draws 10-30.
            if (FLineDrawn) {
                DrawShape(FStart, FEnd, TMode::Xor, Qt::white);
            }
            DrawShape(FStart, at, TMode::Xor, Qt::white);
            FEnd = at;
            FLineDrawn = true;
            break;
        case ToolRectangle:
        case ToolEllipse:
            // On the first move FEnd still equals FStart, and DrawShape skips the removal.
            DrawShape(FStart, FEnd, TMode::Xor, Qt::white);
            DrawShape(FStart, at, TMode::Xor, Qt::white);
            FEnd = at;
            break;
        default:
            break;
    }
}

void THandWritingPad::Release(QPoint at, Qt::MouseButton button) {
    if (!FDrawing) {
        return;
    }
    FDrawing = false;
    if (button != Qt::LeftButton) {
        return;
    }
    switch (FTool) {
        case ToolLine:
            // The preview goes first, then the line in its colour. After a click without a move,
            // the coloured dot covers the inverted one.
            DrawShape(FStart, FEnd, TMode::Xor, Qt::white);
            DrawShape(FStart, FEnd, TMode::Copy, FColor);
            break;
        case ToolRectangle:
        case ToolEllipse:
            DrawShape(FStart, FEnd, TMode::Xor, Qt::white);
            DrawShape(FStart, at, TMode::Copy, FColor);
            break;
        default:
            break;
    }
}

bool THandWritingPad::Undo() {
    if (FSnapshots.empty()) {
        return false;
    }
    // Painted onto the surface, not assigned to it: a snapshot taken before Resize is smaller, and
    // the surface must keep its present size.
    QPainter(&FSurface).drawImage(0, 0, FSnapshots.back());
    FSnapshots.pop_back();
    return true;
}
