/*
 * Computes sizes and text from its arguments alone and keeps no state, so the image windows can
 * call these functions in any order.
 */
#include "uImageRules.h"

#include <cmath>

QSize LimitedImageSize(QSize size) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= PastedImageLimit) {
        return size;
    }
    // The product is taken in 64 bits, as a side above about a million pixels times 2000 would
    // overflow an int. A picture of 3000 by 1000 becomes 2000 by 666.
    const auto shrink = [longer](int side) {
        return static_cast<int>(qint64(side) * PastedImageLimit / longer);
    };
    return {shrink(size.width()), shrink(size.height())};
}

TPreviewFit FitPreview(const QRect& box, QSize image) {
    if (box.width() >= image.width() && box.height() >= image.height()) {
        QRect area(QPoint(0, 0), image);
        area.moveCenter(box.center());
        return {area, false};
    }
    const int w = image.width();
    const int h = image.height();
    // Only one side of the box changes below, the height for a wide picture and the width
    // otherwise; the reshaped area is then centred along that side.
    QRect area = box;
    if (w == h) {
        area.setWidth(box.height());
        area.moveLeft(box.left() + (box.width() - area.width()) / 2);
    } else if (h > w) {
        area.setWidth(static_cast<int>(std::lround(double(box.width()) * w / (w + h))));
        area.moveLeft(box.left() + (box.width() - area.width()) / 2);
    } else {
        area.setHeight(static_cast<int>(std::lround(double(box.height()) * h / (w + h))));
        area.moveTop(box.top() + (box.height() - area.height()) / 2);
    }
    return {area, true};
}

QString JpegDataUrl(const QByteArray& jpeg) {
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}
