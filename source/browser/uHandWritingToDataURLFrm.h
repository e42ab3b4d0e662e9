#pragma once
// TFrmHandWritingToDataURL: the handwriting pad. The user draws with a pencil, lines,
// rectangles or ellipses in a colour and thickness, undoes up to 30 strokes, and hands the
// drawing to the page as a JPEG data URL (kind "handwriting") or saves it.

#include "uDataURLFrmBase.h"
#include "uHandWritingPad.h"

class QComboBox;
class QToolButton;

// The surface the pad draws on; mouse input goes to the pad.
class TDrawingSurface : public QWidget {
    Q_OBJECT
public:
    TDrawingSurface(THandWritingPad& pad, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    THandWritingPad& FPad;
};

class TFrmHandWritingToDataURL : public TFrmDataURLBase {
    Q_OBJECT
public:
    TFrmHandWritingToDataURL(QWidget* owner, const QString& windowName, TPageWindowHost host);

    THandWritingPad& Pad() { return FPad; }
    void SelectTool(THandWritingPad::TTool tool);
    void UndoStroke();

    TDrawingSurface* ImageMain;
    QToolButton* ToolButtons[4];
    QToolButton* LblDrawColor;
    QComboBox* FlatComboBoxDrawThickness;
    QToolButton* ImageUndo;

protected:
    void PrepareJpeg() override;

private:
    static WindowOptions PadOptions();
    void ChooseColor();

    THandWritingPad FPad;
};
