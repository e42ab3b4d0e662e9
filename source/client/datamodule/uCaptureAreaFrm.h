#pragma once
// TFrmCaptureArea: the rectangle capture. Freezes every screen, covers the whole desktop with a
// frameless window showing that picture and lets the user drag out an area with the mouse.
// Escape cancels, F8 closes the window (also a cancel).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

struct TCaptureTexts;
class QEventLoop;

class TFrmCaptureArea : public QWidget {
    Q_OBJECT
public:
    // The dragged-out area of the frozen desktop; std::nullopt when cancelled or where the
    // display server gives no screen picture (Wayland).
    static std::optional<QImage> SelectScreenArea(const TCaptureTexts& texts);

    TFrmCaptureArea(QImage desktop, const QRect& virtualGeometry, const TCaptureTexts& texts);

    // Runs until an area is chosen or the selection is cancelled.
    std::optional<QImage> Exec();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish(std::optional<QImage> result);
    QRect Selection() const;

    QImage FDesktop;
    QString FCaption, FInstruction, FCloseHint, FCancelHint;
    bool FDragging = false;
    QPoint FStart, FEnd;
    std::optional<QImage> FResult;
    QEventLoop* FLoop = nullptr;
};
