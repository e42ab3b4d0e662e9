/*
 * Compresses the whole input with one zlib call into a buffer sized beforehand, then trims the
 * buffer to the bytes produced.
 */
#include "gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace agent {

std::string gzipCompress(std::string_view data) {
    z_stream stream{};
    // 15 is zlib's largest window size in bits; adding 16 asks for a gzip header and trailer
    // instead of the zlib ones.
    constexpr int kGzipWindowBits = 15 + 16;
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip: deflateInit2 failed");
    }
    std::string compressed(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int status = deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    // Tested after deflateEnd so that zlib's state is released before the throw too.
    if (status != Z_STREAM_END) {
        throw std::runtime_error("gzip: deflate failed with " + std::to_string(status));
    }
    return compressed;
}

}  // namespace agent
