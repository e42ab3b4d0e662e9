#pragma once
// JPEG encoding of pictures (screen captures, images handed to the page), with libjpeg's
// default settings unless a quality is given.

#include <QByteArray>
#include <QImage>
#include <QString>

constexpr int JpegDefaultQuality = 75;  // libjpeg's own default

// Throws std::runtime_error when the picture is empty or the encoder fails.
QByteArray EncodeJpeg(const QImage& picture, int quality = JpegDefaultQuality);
// Writes the encoded picture to path; throws std::runtime_error naming the file on failure.
void SaveJpegFile(const QImage& picture, const QString& path, int quality = JpegDefaultQuality);
