#pragma once
// TP2PFileHeader: the fixed 203-byte header that begins every step of a transfer. Nine fields of
// 8-bit text, each cut to its width and padded with NUL bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t P2PFileHeaderSize = 203;

namespace P2PFileCommand {
inline constexpr const char* Ready = "READY";
inline constexpr const char* Call = "CALL";
inline constexpr const char* Send = "SEND";
inline constexpr const char* No = "NO";
inline constexpr const char* End = "END";
}  // namespace P2PFileCommand

struct TP2PFileHeader {
    std::string WorkId;
    std::string FromUid;
    std::string ToUid;
    std::string Command;
    std::int64_t FileIndex = 0;
    std::int64_t Position = -1;
    std::int64_t FileSize = -1;
    std::string Crc;
    std::string FileType;

    using Bytes = std::array<char, P2PFileHeaderSize>;

    Bytes Encode() const;
    // Throws std::runtime_error when a number field does not convert.
    static TP2PFileHeader Decode(const Bytes& bytes);

    bool operator==(const TP2PFileHeader&) const = default;
};

// The widths of the text fields, for comparing a full value with the one a header can carry.
inline constexpr std::size_t P2PFileHeaderIdWidth = 25;
