/*
 * Declares loading a BMP file into memory and shrinking a bitmap for a preview.
 */
#pragma once
// TCommonClass: images (uCommon_image.cpp).

#include <QString>

#include <optional>

class QImage;

namespace TCommonClass {

std::optional<QImage> LoadBitmapFileToPng(const QString& path);
QImage GetScaledCenteredBitmap(const QImage& bitmap, int boxWidth, int boxHeight);

}  // namespace TCommonClass
