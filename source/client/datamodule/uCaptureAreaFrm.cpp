/*
 * Lets the user cut a rectangle out of a still picture of all screens. SelectScreenArea grabs the
 * desktop and runs the overlay through Exec, which waits in a local event loop. The mouse handlers
 * move two corner points, painting and cropping both use Selection, and every way out goes through
 * Finish, which stores the result and ends the loop.
 */
#include "uCaptureAreaFrm.h"

#include "uGlobal.h"
#include "uMainDM.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

// The picture of every screen, placed as the screens lie in the virtual desktop.
QImage GrabDesktop(const QRect& virtualGeometry) {
    QImage desktop(virtualGeometry.size(), QImage::Format_RGB32);
    // Screens of different sizes or offsets leave gaps in the enclosing rectangle; these stay
    // black instead of holding undefined pixels.
    desktop.fill(Qt::black);
    QPainter painter(&desktop);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const QPixmap shot = screen->grabWindow(0);
        // The image starts at 0,0 while the virtual desktop may start at a negative position: with
        // its left edge at -1920, a screen at -1920 is drawn at x 0 and one at 0 at x 1920.
        // Drawing into a rectangle of the screen's logical size also scales down shots from
        // high-density screens.
        painter.drawPixmap(QRect(area.topLeft() - virtualGeometry.topLeft(), area.size()), shot);
    }
    return desktop;
}

}  // namespace

std::optional<QImage> TFrmCaptureArea::SelectScreenArea(const TCaptureTexts& texts) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("CaptureRectangle: not supported on this platform"));
        return std::nullopt;
    }
    QRect virtualGeometry;
    for (QScreen* screen : QGuiApplication::screens()) {
        virtualGeometry = virtualGeometry.united(screen->geometry());
    }
    if (virtualGeometry.isEmpty()) {
        return std::nullopt;
    }
    // The picture is taken before the overlay is constructed, so the overlay can't appear in it.
    TFrmCaptureArea overlay(GrabDesktop(virtualGeometry), virtualGeometry, texts);
    return overlay.Exec();
}

TFrmCaptureArea::TFrmCaptureArea(QImage desktop, const QRect& virtualGeometry,
                                 const TCaptureTexts& texts)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      FDesktop(std::move(desktop)),
      FCaption(texts.Caption),
      FInstruction(texts.Instruction),
      FCloseHint(texts.CloseHint),
      FCancelHint(texts.CancelHint) {
    setObjectName(QStringLiteral("FrmCaptureArea"));
    setWindowTitle(FCaption);
    // The overlay lives on the stack in SelectScreenArea, so Qt must not delete it when it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setGeometry(virtualGeometry);
}

std::optional<QImage> TFrmCaptureArea::Exec() {
    QEventLoop loop;
    // Set before the window is shown, so that Finish can end the loop from any event, and cleared
    // afterwards because the loop is a local variable.
    FLoop = &loop;
    show();
    raise();
    activateWindow();
    setFocus();
    loop.exec();
    FLoop = nullptr;
    hide();
    return FResult;
}

// Stores the result before ending the loop, since Exec returns FResult as soon as the loop is
// left. Without a running loop only the result is stored.
void TFrmCaptureArea::Finish(std::optional<QImage> result) {
    FResult = std::move(result);
    if (FLoop != nullptr) {
        FLoop->quit();
    }
}

// Allows dragging in any direction and cuts off what lies outside the window. Both corner pixels
// count: from 10,10 to 109,59 is 100 by 50, and a click without movement is 1 by 1.
QRect TFrmCaptureArea::Selection() const {
    return QRect(FStart, FEnd).normalized().intersected(rect());
}

void TFrmCaptureArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn unscaled from the corner, so window and picture coordinates are the same and a
    // selection can be copied from FDesktop directly.
    painter.drawImage(0, 0, FDesktop);
    painter.fillRect(rect(), QColor(0, 0, 0, 96));
    const QRect selection = Selection();
    if (FDragging && !selection.isEmpty()) {
        // The chosen part is drawn again over the darkened picture, so it shows at full
        // brightness.
        painter.drawImage(selection.topLeft(), FDesktop.copy(selection));
        painter.setPen(QPen(QColor(0x3d, 0x9b, 0xff), 1));
        // A one-pixel outline reaches one pixel past the rectangle's width and height; the smaller
        // rectangle keeps it inside the selection.
        painter.drawRect(selection.adjusted(0, 0, -1, -1));
        // The position window: where the area lies and how large it is.
        painter.setPen(Qt::white);
        painter.drawText(selection.bottomRight() + QPoint(6, 16), QStringLiteral("%1, %2  %3 x %4")
                                                                      .arg(selection.x())
                                                                      .arg(selection.y())
                                                                      .arg(selection.width())
                                                                      .arg(selection.height()));
        return;
    }
    const QRect box(20, 20, 360, 84);
    painter.fillRect(box, QColor(255, 255, 255, 230));
    painter.setPen(Qt::black);
    painter.drawText(box.adjusted(10, 6, -10, -6), Qt::AlignLeft | Qt::AlignTop,
                     FCaption + '\n' + FInstruction + '\n' + FCancelHint + '\n' + FCloseHint);
}

void TFrmCaptureArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    FDragging = true;
    FStart = FEnd = event->position().toPoint();
    update();
}

void TFrmCaptureArea::mouseMoveEvent(QMouseEvent* event) {
    if (FDragging) {
        FEnd = event->position().toPoint();
        update();
    }
}

void TFrmCaptureArea::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it.
    if (!FDragging || event->button() != Qt::LeftButton) {
        return;
    }
    FDragging = false;
    FEnd = event->position().toPoint();
    const QRect selection = Selection();
    if (selection.width() < 2 || selection.height() < 2) {
        update();  // a click without a drag chooses nothing; drag again
        return;
    }
    // Cut from the stored picture, not from the window, so the darkening and the frame are not
    // part of the result.
    Finish(FDesktop.copy(selection));
}

void TFrmCaptureArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F8) {
        Finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmCaptureArea::closeEvent(QCloseEvent* event) {
    // Closing the window by other means counts as a cancel too; without this, Exec would keep
    // waiting on a closed window.
    Finish(std::nullopt);
    QWidget::closeEvent(event);
}
