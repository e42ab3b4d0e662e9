/*
 * Converts bytes to Base64 text and back, in the standard padded form and in the URL form without
 * padding. The two forms share one encoder and one digit decoder and differ in the alphabet and in
 * how padding is handled. Standard decoding checks the length and strips the padding first, while
 * the URL form passes its text straight on. Decoding errors name a zero-based position in the
 * caller's text.
 */
#include "common_crypt_base64.h"

#include <array>
#include <cstdint>

namespace nemrixlib {
namespace {

constexpr std::string_view kStdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
    std::string text;
    // Rounds up to whole groups: 4 bytes reserve 8 characters. Unpadded text may need fewer.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        // The casts to an unsigned byte stop values of 128 and above from sign-extending over the
        // other bytes of the group. "Man" gives 0x4D616E, whose digits 19, 22, 5 and 46 spell
        // "TWFu".
        const std::uint32_t group = (std::uint8_t(bytes[index]) << 16) |
                                    (std::uint8_t(bytes[index + 1]) << 8) |
                                    std::uint8_t(bytes[index + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            text += alphabet[(group >> shift) & 0x3F];
        }
    }
    const std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        // One leftover byte takes two digits and two take three, with the missing low bits zero.
        // "M" becomes digits 19 and 16, "TQ", and padding makes it "TQ==".
        std::uint32_t group = std::uint8_t(bytes[index]) << 16;
        if (rest == 2) {
            group |= std::uint8_t(bytes[index + 1]) << 8;
        }
        text += alphabet[(group >> 18) & 0x3F];
        text += alphabet[(group >> 12) & 0x3F];
        if (rest == 2) {
            text += alphabet[(group >> 6) & 0x3F];
        }
        if (pad) {
            text.append(3 - rest, '=');
        }
    }
    return text;
}

std::array<int, 256> reverseTable(std::string_view alphabet) {
    std::array<int, 256> table{};
    // Zero is a real digit, so -1 marks the bytes outside the alphabet, '=' among them.
    table.fill(-1);
    for (std::size_t index = 0; index < alphabet.size(); ++index) {
        table[std::uint8_t(alphabet[index])] = static_cast<int>(index);
    }
    return table;
}

std::string illegalAt(std::size_t position) {
    return "illegal base64 data at input byte " + std::to_string(position);
}

// Decodes unpadded data; the caller has removed and checked any padding. Whole groups of four
// digits go three bytes at a time, written in place: the tokens of every request pass through here.
Result<std::string> decodeDigits(std::string_view text, const std::array<int, 256>& table) {
    // A single leftover digit carries 6 bits, too few for a byte. For 5 characters the error names
    // position 4.
    if (text.size() % 4 == 1) {
        return Result<std::string>::failure(illegalAt(text.size() - 1));
    }
    const std::size_t rest = text.size() % 4;
    // Two leftover digits hold one byte and three hold two, so 7 digits give 3 + 2 = 5 bytes. The
    // exact size matters because the loops below write by index.
    std::string bytes(text.size() / 4 * 3 + (rest == 0 ? 0 : rest - 1), '\0');
    std::size_t out = 0;
    std::size_t position = 0;
    for (; position + 4 <= text.size(); position += 4) {
        const int a = table[std::uint8_t(text[position])];
        const int b = table[std::uint8_t(text[position + 1])];
        const int c = table[std::uint8_t(text[position + 2])];
        const int d = table[std::uint8_t(text[position + 3])];
        // Valid digits are 0 to 63, so the combined value is negative only if at least one of the
        // four is -1.
        if ((a | b | c | d) < 0) {
            break;  // the digit-wise loop below names the illegal byte
        }
        const auto group = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        bytes[out++] = static_cast<char>(group >> 16);
        bytes[out++] = static_cast<char>(group >> 8 & 0xFF);
        bytes[out++] = static_cast<char>(group & 0xFF);
    }
    std::uint32_t group = 0;
    int bits = 0;
    // Takes the last two or three digits, or resumes at the group that stopped the fast loop. Bits
    // left over at the end are dropped without a check, so "TQ" and "TR" both decode to "M".
    for (; position < text.size(); ++position) {
        const int digit = table[std::uint8_t(text[position])];
        if (digit < 0) {
            return Result<std::string>::failure(illegalAt(position));
        }
        group = (group << 6) | static_cast<std::uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes[out++] = static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return Result<std::string>::success(std::move(bytes));
}

}  // namespace

std::string CommonCryptBase64StdEncode(std::string_view bytes) {
    return encode(bytes, kStdAlphabet, true);
}

Result<std::string> CommonCryptBase64StdDecode(std::string_view text) {
    // Built once on the first call and only read afterwards.
    static const auto table = reverseTable(kStdAlphabet);
    if (text.size() % 4 != 0) {
        // Names the start of the incomplete last group: position 4 for 6 characters.
        return Result<std::string>::failure(illegalAt(text.size() / 4 * 4));
    }
    std::size_t padding = 0;
    // Removes at most two signs. Any other '=' stays in the text and is reported as illegal by the
    // decoder: "T===" becomes "T=" and fails at position 1. Cutting only from the end keeps
    // positions true to the caller's text.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    return decodeDigits(text.substr(0, text.size() - padding), table);
}

std::string CommonCryptBase64RawUrlEncode(std::string_view bytes) {
    return encode(bytes, kUrlAlphabet, false);
}

// Padding is not accepted here: '=' is outside the alphabet and fails as an illegal byte.
Result<std::string> CommonCryptBase64RawUrlDecode(std::string_view text) {
    static const auto table = reverseTable(kUrlAlphabet);
    return decodeDigits(text, table);
}

}  // namespace nemrixlib
