/*
 * Builds header blocks by hand at fixed offsets and compares them with what the encoder writes and
 * the decoder reads. The offsets in the first test are the wire layout, so a moved or resized
 * field fails there. The later tests cover unset numbers, values as wide as their field or wider,
 * and number text that does not convert.
 */
#include "uP2PFileHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// Writes text at an offset of a NUL-filled header, the way a peer lays the fields out.
struct Expected {
    TP2PFileHeader::Bytes Bytes{};
    Expected& At(std::size_t offset, const std::string& text) {
        std::memcpy(Bytes.data() + offset, text.data(), text.size());
        return *this;
    }
};

TEST(P2PFileHeader, LaysOutEveryFieldAtItsOffset) {
    TP2PFileHeader header;
    header.WorkId = "5f1e2d3c4b5a69788796a5b4";
    header.FromUid = "sender-uid";
    header.ToUid = "receiver-uid";
    header.Command = "SEND";
    header.FileIndex = 12;
    header.Position = 4096;
    header.FileSize = 5000000000;
    header.Crc = "4294967295";
    header.FileType = "F";
    // At returns a reference into the temporary, so the result must be copied here; binding it to
    // a reference would leave it dangling.
    const auto expected = Expected{}
                              .At(0, "5f1e2d3c4b5a69788796a5b4")
                              .At(25, "sender-uid")
                              .At(50, "receiver-uid")
                              .At(75, "SEND")
                              .At(86, "12")
                              .At(107, "4096")
                              .At(128, "5000000000")
                              .At(149, "4294967295")
                              .At(200, "F");
    EXPECT_EQ(header.Encode(), expected.Bytes);
    EXPECT_EQ(TP2PFileHeader::Decode(expected.Bytes), header);
}

TEST(P2PFileHeader, UnusedFieldsCarryMinusOneAndNothing) {
    TP2PFileHeader header;
    header.WorkId = "w";
    header.Command = "NO";
    header.FileIndex = 3;
    const auto expected =
        Expected{}.At(0, "w").At(75, "NO").At(86, "3").At(107, "-1").At(128, "-1");
    EXPECT_EQ(header.Encode(), expected.Bytes);
}

TEST(P2PFileHeader, FullWidthValueHasNoNulAndLongerValueIsCut) {
    TP2PFileHeader header;
    header.FromUid = std::string(25, 'a');
    header.ToUid = std::string(30, 'b');
    header.Command = "CALL";
    const auto bytes = header.Encode();
    // The field at 25 ends where the one at 50 begins, so 25 characters leave no room for a NUL
    // and the reader has to stop at the width. Of the 30 b's 25 stay, and the C at 75 shows that
    // the rest did not spill into the command.
    EXPECT_EQ(std::string(bytes.data() + 25, 25), std::string(25, 'a'));
    EXPECT_EQ(std::string(bytes.data() + 50, 25), std::string(25, 'b'));
    EXPECT_EQ(bytes[75], 'C');

    const TP2PFileHeader decoded = TP2PFileHeader::Decode(bytes);
    EXPECT_EQ(decoded.FromUid, std::string(25, 'a'));
    EXPECT_EQ(decoded.ToUid, std::string(25, 'b'));
}

TEST(P2PFileHeader, NumberFieldsMustConvertWhole) {
    for (const std::string bad : {"12a", "", " 1", "1.5", "99999999999999999999"}) {
        auto bytes = Expected{}.At(75, "CALL").At(86, "0").At(107, "0").At(128, "0").Bytes;
        // Clears the "0" laid down above; otherwise the empty case would still read as a valid
        // zero.
        std::memset(bytes.data() + 107, 0, 21);
        std::memcpy(bytes.data() + 107, bad.data(), bad.size());
        EXPECT_THROW(TP2PFileHeader::Decode(bytes), std::runtime_error) << '"' << bad << '"';
    }
}

}  // namespace
