// File data as a peer sends it (4-byte big-endian lengths, each followed by its bytes): the
// reader appends exactly what a plain reading of the stream gives and stops at the first length
// that is negative or more than is still expected; what the writer sends reads back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "FuzzByteStream.h"
#include "P2PFileSegments.h"
#include "UniqueFd.h"

namespace {

struct TReference {
    std::string Appended;
    bool Complete = false;
};

// The stream as the format defines it.
TReference ReadPlainly(std::string_view stream, std::int64_t expected) {
    TReference result;
    do {
        if (stream.size() < 4) {
            return result;
        }
        const auto length = static_cast<std::int32_t>(std::uint32_t(std::uint8_t(stream[0])) << 24 |
                                                      std::uint32_t(std::uint8_t(stream[1])) << 16 |
                                                      std::uint32_t(std::uint8_t(stream[2])) << 8 |
                                                      std::uint32_t(std::uint8_t(stream[3])));
        stream.remove_prefix(4);
        const auto still = expected - static_cast<std::int64_t>(result.Appended.size());
        if (length < 0 || length > still) {
            return result;
        }
        const auto taken = std::min<std::size_t>(static_cast<std::size_t>(length), stream.size());
        result.Appended.append(stream.substr(0, taken));
        stream.remove_prefix(taken);
        if (taken < static_cast<std::size_t>(length)) {
            return result;
        }
    } while (static_cast<std::int64_t>(result.Appended.size()) < expected);
    result.Complete = true;
    return result;
}

std::string Contents(int fd) {
    std::string bytes;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

const TP2PSegmentProgress NoProgress{[](std::int64_t) {}, [](std::int64_t) {}, [] {}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::int64_t expected = data[0] << 8 | data[1];
    const std::int64_t maxSegment = data[2] % 64 + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 3, size - 3);

    const platform::UniqueFd received(::memfd_create("received", MFD_CLOEXEC));
    fuzzsupport::TMemoryByteStream peer(stream);
    std::int64_t written = -1;
    bool complete = true;
    try {
        P2PReadSegments(
            peer, received.get(), expected, [] {}, NoProgress, written);
    } catch (const std::exception&) {
        complete = false;
    }
    const TReference reference = ReadPlainly(stream, expected);
    const std::string file = Contents(received.get());
    if (complete != reference.Complete || file != reference.Appended ||
        written != static_cast<std::int64_t>(file.size())) {
        __builtin_trap();
    }

    // The stream's bytes sent from an offset as segments of at most maxSegment, then read back.
    const platform::UniqueFd source(::memfd_create("source", MFD_CLOEXEC));
    (void)!::write(source.get(), stream.data(), stream.size());
    const std::int64_t start =
        stream.empty() ? 0 : expected % static_cast<std::int64_t>(stream.size());
    const std::int64_t count = static_cast<std::int64_t>(stream.size()) - start;
    fuzzsupport::TMemoryByteStream sender({});
    P2PWriteSegments(sender, source.get(), start, count, maxSegment, {}, NoProgress);
    fuzzsupport::TMemoryByteStream back(sender.Written());
    const platform::UniqueFd copy(::memfd_create("copy", MFD_CLOEXEC));
    P2PReadSegments(
        back, copy.get(), count, [] {}, NoProgress, written);
    if (Contents(copy.get()) != stream.substr(static_cast<std::size_t>(start)) ||
        back.Remaining() != 0) {
        __builtin_trap();
    }
    return 0;
}
