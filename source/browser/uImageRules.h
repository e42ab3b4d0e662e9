#pragma once
// Rules of the image windows that hand a picture to the page: the size limit of a pasted
// picture, how the preview fits its box, and the data URL.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

// The longer side of a pasted picture is at most this many pixels.
inline constexpr int PastedImageLimit = 2000;
// Pictures given as bitmaps are encoded at this JPEG quality.
inline constexpr int PastedImageQuality = 90;

// The size a pasted picture is shrunk to: unchanged within the limit, else the longer side
// becomes the limit and the shorter one shrinks in proportion (whole pixels, rounded down).
QSize LimitedImageSize(QSize size);

// Where the preview shows an image of size inside box: at its own size, centred, when the box
// holds it; else the box is reshaped to the image's proportion and the image stretched into it.
struct TPreviewFit {
    QRect Area;
    bool Stretched = false;
};
TPreviewFit FitPreview(const QRect& box, QSize image);

// "data:image/jpeg;base64," and the Base64 of jpeg (standard alphabet, "=" fill, one line).
QString JpegDataUrl(const QByteArray& jpeg);
