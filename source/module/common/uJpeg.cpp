/*
 * Compresses a picture to JPEG in memory with libjpeg and can write the result to a file.
 * EncodeJpeg converts to RGB, feeds the rows one at a time and copies the library's output into a
 * QByteArray. Encoder errors surface as exceptions, and the destructor of TCompressor releases the
 * encoder and its buffer on either way out. SaveJpegFile encodes before it opens the file, so a
 * failed encoding leaves the target untouched.
 */
#include "uJpeg.h"

#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// libjpeg reports errors through a callback that must not return: it throws instead.
[[noreturn]] void ThrowJpegError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    throw std::runtime_error(std::string("JPEG encoder: ") + message);
}

struct TCompressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    TCompressor() {
        // The error manager must be in place first, since jpeg_create_compress can itself report
        // an error.
        info.err = jpeg_std_error(&errors);
        errors.error_exit = ThrowJpegError;
        jpeg_create_compress(&info);
    }
    ~TCompressor() {
        jpeg_destroy_compress(&info);
        free(buffer);
    }
    // A copy would free the same buffer twice, and its info.err would still point into the other
    // object.
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;
};

}  // namespace

QByteArray EncodeJpeg(const QImage& picture, int quality) {
    if (picture.isNull()) {
        throw std::runtime_error("JPEG encoder: empty picture");
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    TCompressor compressor;
    // With a null buffer libjpeg allocates one itself; buffer and size are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&compressor.info, &compressor.buffer, &compressor.size);
    compressor.info.image_width = static_cast<JDIMENSION>(rgb.width());
    compressor.info.image_height = static_cast<JDIMENSION>(rgb.height());
    compressor.info.input_components = 3;
    compressor.info.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, and resets the quality tables, so jpeg_set_quality has
    // to follow.
    jpeg_set_defaults(&compressor.info);
    jpeg_set_quality(&compressor.info, quality, TRUE);
    jpeg_start_compress(&compressor.info, TRUE);
    while (compressor.info.next_scanline < compressor.info.image_height) {
        // Rows are fetched singly because QImage pads them to 4 bytes: 5 pixels take 15 bytes but
        // occupy 16.
        JSAMPROW row = const_cast<JSAMPROW>(
            rgb.constScanLine(static_cast<int>(compressor.info.next_scanline)));
        jpeg_write_scanlines(&compressor.info, &row, 1);
    }
    jpeg_finish_compress(&compressor.info);
    return QByteArray(reinterpret_cast<const char*>(compressor.buffer),
                      static_cast<qsizetype>(compressor.size));
}

void SaveJpegFile(const QImage& picture, const QString& path, int quality) {
    const QByteArray data = EncodeJpeg(picture, quality);
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
}
