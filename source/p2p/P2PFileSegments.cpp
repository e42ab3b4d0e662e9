/*
 * Moves file bytes between an open descriptor and a connection, framed as length-prefixed
 * segments. The writing loop cuts its range into segments and those into pieces; the reading loop
 * takes the pieces in whatever sizes arrive. Both use a piece helper that either lets the
 * connection work on the descriptor itself or copies through a buffer, and the buffer is sized by
 * the same question to the connection. Errors leave as exceptions, in which case the segment's End
 * callback does not run.
 */
#include "P2PFileSegments.h"
#include "P2PPause.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FileIo.h"

namespace {

// Reads take what has come, up to this much, straight into the file.
constexpr std::size_t ReadPieceSize = 1024 * 1024;

// Only the low 32 bits go out, and the reader takes them as signed, so a segment must stay below 2
// GiB. As an example, 66051 is 0x00010203 and goes out as the bytes 0, 1, 2, 3.
void WriteLength(IP2PByteStream& connection, std::int64_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    connection.WriteAll(bytes, sizeof(bytes));
}

std::int32_t ReadLength(IP2PByteStream& connection) {
    unsigned char bytes[4];
    connection.ReadExact(bytes, sizeof(bytes));
    // The bytes are widened to unsigned before the shift, because a first byte of 0x80 or more
    // would otherwise be shifted into the sign bit of an int. Such a byte gives a negative length,
    // which P2PReadSegments refuses.
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                     std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]));
}

void ReadFileExact(int fd, char* buffer, std::size_t size, std::int64_t offset) {
    const long long got = platform::files::readExactAt(fd, buffer, size, offset);
    if (got < 0) {
        throw std::runtime_error(std::string("reading the file: ") + std::strerror(errno));
    }
    // A short count is the end of the file. The length of the segment is already on the wire by
    // then, so the segment cannot be completed and the transfer has to fail.
    if (static_cast<std::size_t>(got) < size) {
        throw std::runtime_error("the file got shorter while being sent, at byte " +
                                 std::to_string(offset + got));
    }
}

void WriteFileAll(int fd, const char* buffer, std::size_t size) {
    if (!platform::files::writeAll(fd, buffer, size)) {
        throw std::runtime_error(std::string("writing the file: ") + std::strerror(errno));
    }
}

void WritePiece(IP2PByteStream& connection, int fd, std::vector<char>& piece, std::size_t size,
                std::int64_t offset) {
    // This branch needs piece to hold at least size bytes; on the other one the buffer is empty
    // and must not be touched.
    if (!connection.SendsFiles()) {
        ReadFileExact(fd, piece.data(), size, offset);
        connection.WriteAll(piece.data(), size);
        return;
    }
    const std::size_t sent = connection.WriteFileRange(fd, offset, size);
    if (sent < size) {
        throw std::runtime_error("the file got shorter while being sent, at byte " +
                                 std::to_string(offset + static_cast<std::int64_t>(sent)));
    }
}

// A connection that receives into the file needs no copy of it here, and a small file no
// buffer larger than itself.
std::size_t ReadBufferSize(const IP2PByteStream& connection, std::int64_t expected) {
    if (connection.ReceivesFiles() || expected <= 0) {
        return 0;
    }
    // With 300 bytes expected the buffer has 300 bytes, with 5 MiB it has 1 MiB.
    return static_cast<std::size_t>(std::min(expected, static_cast<std::int64_t>(ReadPieceSize)));
}

std::size_t ReadPiece(IP2PByteStream& connection, int fd, std::vector<char>& piece,
                      std::size_t size) {
    if (connection.ReceivesFiles()) {
        return connection.ReadSomeToFile(fd, size);
    }
    const std::size_t got = connection.ReadSome(piece.data(), size);
    // Only the got bytes are written, as the rest of the buffer may hold data of an earlier piece.
    WriteFileAll(fd, piece.data(), got);
    return got;
}

}  // namespace

void P2PWriteSegments(IP2PByteStream& connection, int fd, std::int64_t start, std::int64_t count,
                      std::int64_t maxSegment, TP2PChunkPacing pacing,
                      const TP2PSegmentProgress& progress) {
    const std::size_t pieceSize = connection.SendPieceSize();
    // A connection that sends from the file needs no copy of it here.
    std::vector<char> piece(connection.SendsFiles() ? 0 : pieceSize);
    std::int64_t position = start;
    const std::int64_t end = start + count;
    std::int64_t sinceLastPause = 0;
    // The test comes last so that a count of 0 still sends one length, which the reader waits for
    // before it looks at what it expects. With count 250 and maxSegment 100 the segments are 100,
    // 100 and 50 bytes.
    do {
        const std::int64_t length = std::min(end - position, maxSegment);
        WriteLength(connection, length);
        progress.Begin(length);
        std::int64_t segmentDone = 0;
        while (segmentDone < length) {
            const auto size = static_cast<std::size_t>(
                std::min<std::int64_t>(length - segmentDone, static_cast<std::int64_t>(pieceSize)));
            WritePiece(connection, fd, piece, size, position + segmentDone);
            segmentDone += static_cast<std::int64_t>(size);
            sinceLastPause += static_cast<std::int64_t>(size);
            // The count runs on across segments and is tested after whole pieces: with a ChunkSize
            // of 100 and pieces of 60 bytes the pause comes after 120, and counting starts again
            // from 0.
            if (sinceLastPause > pacing.ChunkSize) {
                P2PPause(pacing.PauseMs);
                sinceLastPause = 0;
            }
            progress.Work(segmentDone);
        }
        progress.End();
        position += length;
    } while (position < end);
}

void P2PReadSegments(IP2PByteStream& connection, int fd, std::int64_t expected,
                     const std::function<void()>& beforeSegment,
                     const TP2PSegmentProgress& progress, std::int64_t& written) {
    std::vector<char> piece(ReadBufferSize(connection, expected));
    // Belongs to the caller and is brought up to date after each piece, so it still tells how much
    // arrived when an exception ends the loop.
    written = 0;
    do {
        beforeSegment();
        const std::int32_t length = ReadLength(connection);
        // With 100 bytes expected and 60 written, a length of 41 is refused and one of 40
        // accepted.
        if (length < 0 || length > expected - written) {
            throw std::runtime_error("segment of " + std::to_string(length) + " bytes where " +
                                     std::to_string(expected - written) + " are still expected");
        }
        progress.Begin(length);
        std::int64_t segmentDone = 0;
        // Each read is capped at what is left of the segment; reading further would put the next
        // length into the file as data.
        while (segmentDone < length) {
            // Whatever has come is written at once, so a cut loses nothing that arrived.
            const std::size_t size =
                ReadPiece(connection, fd, piece,
                          static_cast<std::size_t>(std::min<std::int64_t>(
                              length - segmentDone, static_cast<std::int64_t>(ReadPieceSize))));
            segmentDone += static_cast<std::int64_t>(size);
            written += static_cast<std::int64_t>(size);
            progress.Work(segmentDone);
        }
        progress.End();
    } while (written < expected);
}
