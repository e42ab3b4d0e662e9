/*
 * Turns a transfer header into its fixed block of bytes and back. Encode and Decode share one
 * table of offsets and widths, which keeps the two directions in step. Text longer than its field
 * is cut without an error, while a number that does not parse ends the decoding with an exception.
 */
#include "uP2PFileHeader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

struct Field {
    std::size_t Offset;
    std::size_t Width;
};

// Each offset is the previous offset plus the previous width, and the last field ends at 200 + 3 =
// 203, the header size. Changing one width moves every later field.
constexpr Field WorkIdField{0, 25};
constexpr Field FromUidField{25, 25};
constexpr Field ToUidField{50, 25};
constexpr Field CommandField{75, 11};
constexpr Field FileIndexField{86, 21};
constexpr Field PositionField{107, 21};
constexpr Field FileSizeField{128, 21};
constexpr Field CrcField{149, 51};
constexpr Field FileTypeField{200, 3};

// Writes no terminator: the padding comes from the zeroed array in Encode. A value that fills its
// width has no NUL, and Get then returns the full width.
void Put(TP2PFileHeader::Bytes& bytes, Field field, std::string_view value) {
    std::memcpy(bytes.data() + field.Offset, value.data(), std::min(value.size(), field.Width));
}

std::string Get(const TP2PFileHeader::Bytes& bytes, Field field) {
    std::string_view text(bytes.data() + field.Offset, field.Width);
    return std::string(text.substr(0, text.find('\0')));
}

// The whole text must be one decimal number, so an empty field, "12x" and " 12" throw. "-1"
// converts, as the defaults of Position and FileSize need.
std::int64_t GetNumber(const TP2PFileHeader::Bytes& bytes, Field field, const char* name) {
    const std::string text = Get(bytes, field);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("header field " + std::string(name) + " is not a number: \"" +
                                 text + "\"");
    }
    return value;
}

}  // namespace

TP2PFileHeader::Bytes TP2PFileHeader::Encode() const {
    Bytes bytes{};
    Put(bytes, WorkIdField, WorkId);
    Put(bytes, FromUidField, FromUid);
    Put(bytes, ToUidField, ToUid);
    Put(bytes, CommandField, Command);
    Put(bytes, FileIndexField, std::to_string(FileIndex));
    Put(bytes, PositionField, std::to_string(Position));
    Put(bytes, FileSizeField, std::to_string(FileSize));
    Put(bytes, CrcField, Crc);
    Put(bytes, FileTypeField, FileType);
    return bytes;
}

TP2PFileHeader TP2PFileHeader::Decode(const Bytes& bytes) {
    TP2PFileHeader header;
    header.WorkId = Get(bytes, WorkIdField);
    header.FromUid = Get(bytes, FromUidField);
    header.ToUid = Get(bytes, ToUidField);
    header.Command = Get(bytes, CommandField);
    header.FileIndex = GetNumber(bytes, FileIndexField, "FileIndex");
    header.Position = GetNumber(bytes, PositionField, "Position");
    header.FileSize = GetNumber(bytes, FileSizeField, "FileSize");
    header.Crc = Get(bytes, CrcField);
    header.FileType = Get(bytes, FileTypeField);
    return header;
}
