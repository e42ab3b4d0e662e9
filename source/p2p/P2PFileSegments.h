#pragma once
// File data on the wire: segments of a 4-byte signed big-endian length and that many bytes.

#include "P2PByteStream.h"

#include <cstdint>
#include <functional>

// Progress of one segment: begin(length), work(bytes so far) after every piece, end().
struct TP2PSegmentProgress {
    std::function<void(std::int64_t length)> Begin;
    std::function<void(std::int64_t bytesSoFar)> Work;
    std::function<void()> End;
};

// Every chunkSize bytes written, a pause of pauseMs.
struct TP2PChunkPacing {
    std::int64_t ChunkSize = 0;
    int PauseMs = 0;
};

// Writes count bytes of the open file fd from offset start as segments of at most maxSegment
// bytes; count 0 still writes one empty segment. Throws when the file ends early or the
// connection fails.
void P2PWriteSegments(IP2PByteStream& connection, int fd, std::int64_t start, std::int64_t count,
                      std::int64_t maxSegment, TP2PChunkPacing pacing,
                      const TP2PSegmentProgress& progress);

// Reads segments until expected bytes have come, appending them to fd; beforeSegment runs before
// each. A length that is negative or beyond what is still expected fails before anything is
// written. written counts the bytes appended; when the connection fails it throws, and what
// arrived before stays in the file.
void P2PReadSegments(IP2PByteStream& connection, int fd, std::int64_t expected,
                     const std::function<void()>& beforeSegment,
                     const TP2PSegmentProgress& progress, std::int64_t& written);
