/*
 * Delays a taskbar flash for viewers opened minimised and gives notes their icon. The constructor
 * only prepares the timer; the first show starts it, and its timeout calls FlashAction.
 */
#include "uMessageViewFrm.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A folded note: a sheet with a turned-down corner and three lines of writing.
QImage FoldedNoteIcon() {
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // Half coordinates centre the one-pixel outline on whole pixels: a pen at 5.5 covers 5 to 6.
    sheet.moveTo(5.5, 2.5);
    sheet.lineTo(20.5, 2.5);
    sheet.lineTo(26.5, 8.5);
    sheet.lineTo(26.5, 29.5);
    sheet.lineTo(5.5, 29.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x4a, 0x6f, 0xa5), 1));
    painter.setBrush(QColor(0xff, 0xf4, 0xc2));
    painter.drawPath(sheet);
    painter.setBrush(QColor(0xe8, 0xd2, 0x7a));
    painter.drawPolygon(QPolygonF({{20.5, 2.5}, {20.5, 8.5}, {26.5, 8.5}}));
    painter.setPen(QPen(QColor(0x4a, 0x6f, 0xa5), 2));
    for (const int y : {13, 18, 23}) {
        painter.drawLine(QPointF(9, y), QPointF(23, y));
    }
    return icon;
}

}  // namespace

TFrmMessageView::TFrmMessageView(const QString& className, const WindowOptions& options,
                                 QWidget* owner)
    : TFrmWebView(className, options, owner) {
    FTimerFlashWindow.setSingleShot(true);
    FTimerFlashWindow.setInterval(FlashDelayMs);
    connect(&FTimerFlashWindow, &QTimer::timeout, this, [this] { FlashAction(true); });
}

void TFrmMessageView::DoAfterShowForm() {
    TFrmWebView::DoAfterShowForm();
    // Later shows stop here, so restoring or showing the window again does not start another
    // flash.
    if (FShownOnce) {
        return;
    }
    FShownOnce = true;
    if (Options().Minimized) {
        FTimerFlashWindow.start();
    }
}

TFrmViewNote::TFrmViewNote(const WindowOptions& options, QWidget* owner)
    : TFrmMessageView(QStringLiteral("TFrmViewNote"), options, owner) {
    // The list is checked before first() is called, which requires a non-empty list.
    if (options.IconKey == u"vemblo_1" && !ImageListIcon32().isEmpty()) {
        setWindowIcon(QIcon(QPixmap::fromImage(ImageListIcon32().first())));
    }
}

// The icon is drawn at the first call and shared by all notes; it is a QImage, so drawing it needs
// no window system resources.
const QList<QImage>& TFrmViewNote::ImageListIcon32() {
    static const QList<QImage> icons{FoldedNoteIcon()};
    return icons;
}
