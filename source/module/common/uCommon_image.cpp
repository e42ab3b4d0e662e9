// Image helpers: bitmap files and the scaled previews of screens.

#include "uCommon_image.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

// The format is fixed to BMP and the decoded image stays in memory; nothing is converted or
// written. A missing file, a folder and undecodable data give std::nullopt.
std::optional<QImage> TCommonClass::LoadBitmapFileToPng(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QImage image;
    if (!image.load(path, "BMP")) {
        return std::nullopt;
    }
    return image;
}

// The longer side takes the full box side and the other follows in proportion: 1920x1080 in a
// 320x240 box gives 320x180, without margins.
QImage TCommonClass::GetScaledCenteredBitmap(const QImage& bitmap, int boxWidth, int boxHeight) {
    const int width = bitmap.width(), height = bitmap.height();
    if (bitmap.isNull() || boxWidth <= 0 || boxHeight <= 0 ||
        (width < boxWidth && height < boxHeight)) {
        return bitmap;
    }
    QSize scaled(boxWidth, boxHeight);
    if (width > height) {
        scaled = QSize(boxWidth, static_cast<int>(qint64{boxWidth} * height / width));
    } else if (height > width) {
        scaled = QSize(static_cast<int>(qint64{boxHeight} * width / height), boxHeight);
    }
    QImage result(scaled, QImage::Format_RGB32);
    // RGB32 has no alpha, so transparent source pixels come out black.
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), scaled), bitmap);
    return result;
}
