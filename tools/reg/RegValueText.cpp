/*
 * Converts between command-line text and typed registry values. parseValue() chooses a parser by
 * type and throws UsageError for text that does not fit; typeName() and dataText() go the other
 * way for output. parseType() compares against typeName(), so input and output share one spelling
 * of each type. Numbers and bytes are printed in a form that parseValue() accepts again.
 */
#include "RegValueText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "RegCommandLine.h"

namespace regtool {
namespace {

using platform::registry::Value;
using platform::registry::ValueType;

ValueType parseType(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Compared in upper case, so "reg_dword" is accepted too. A new type has to be added to this
    // list as well as to typeName() and the switch in parseValue().
    for (const auto type :
         {ValueType::String, ValueType::Dword, ValueType::Qword, ValueType::Binary}) {
        if (upper == typeName(type)) {
            return type;
        }
    }
    throw UsageError("Unsupported type \"" + std::string(name) +
                     "\"; use REG_SZ, REG_DWORD, REG_QWORD or REG_BINARY.");
}

// A decimal or 0x-prefixed hexadecimal number that fits Number.
template <typename Number>
Number parseNumber(std::string_view text, std::string_view typeText) {
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the x and
    // is refused below.
    const bool hexadecimal =
        text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto digits = hexadecimal ? text.substr(2) : text;
    Number number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number,
                                              hexadecimal ? 16 : 10);
    // from_chars accepts no leading space, and no minus sign for an unsigned type. It reports a
    // number that is too large, such as 4294967296 for 32 bits, as an error, but stops quietly at
    // the 'a' of "12a", so the end must be compared too.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw UsageError("Invalid data \"" + std::string(text) + "\" for " + std::string(typeText) +
                         ".");
    }
    return number;
}

// "0AFF" gives the bytes 0x0A and 0xFF. Empty text has an even length and gives no bytes.
std::vector<std::uint8_t> parseHexBytes(std::string_view text) {
    if (text.size() % 2 != 0) {
        throw UsageError("Invalid data \"" + std::string(text) +
                         "\" for REG_BINARY: two hexadecimal digits per byte.");
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t pos = 0; pos < text.size(); pos += 2) {
        std::uint8_t byte = 0;
        const auto [end, error] =
            std::from_chars(text.data() + pos, text.data() + pos + 2, byte, 16);
        // The end is checked because "1g" parses as 1 without an error, leaving the second
        // character unread.
        if (error != std::errc() || end != text.data() + pos + 2) {
            throw UsageError("Invalid data \"" + std::string(text) + "\" for REG_BINARY.");
        }
        bytes.push_back(byte);
    }
    return bytes;
}

template <typename Number>
std::string hexNumber(Number number) {
    // Two digits per byte is the longest possible result, 8 for 32 bits and 16 for 64, so to_chars
    // cannot run out of room. It writes no NUL; end marks the length.
    char digits[2 * sizeof(Number)];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number, 16).ptr;
    return "0x" + std::string(std::begin(digits), end);
}

}  // namespace

// A missing type means REG_SZ. Missing data means an empty string, the number 0 or no bytes, but
// data given as an empty text is refused for the two number types.
Value parseValue(const std::optional<std::string>& type, const std::optional<std::string>& data) {
    const auto valueType = type ? parseType(*type) : ValueType::String;
    const std::string text = data.value_or("");
    switch (valueType) {
        case ValueType::String:
            return platform::registry::stringValue(text);
        case ValueType::Dword:
            return platform::registry::dwordValue(
                data ? parseNumber<std::uint32_t>(text, "REG_DWORD") : 0);
        case ValueType::Qword:
            return platform::registry::qwordValue(
                data ? parseNumber<std::uint64_t>(text, "REG_QWORD") : 0);
        case ValueType::Binary:
            return platform::registry::binaryValue(parseHexBytes(text));
    }
    throw UsageError("Unsupported type.");
}

std::string typeName(ValueType type) {
    switch (type) {
        case ValueType::String:
            return "REG_SZ";
        case ValueType::Dword:
            return "REG_DWORD";
        case ValueType::Qword:
            return "REG_QWORD";
        case ValueType::Binary:
            return "REG_BINARY";
    }
    // Shows a type outside the four by its number, so a stored value of another type can still be
    // listed.
    return "REG_UNKNOWN(" + std::to_string(static_cast<std::uint32_t>(type)) + ")";
}

std::string dataText(const Value& value) {
    // The readers are tried in turn, and a value none of them accepts is printed as plain bytes:
    // 0x0A and 0xFF become "0AFF", high half first, without a prefix or separators.
    if (const auto text = platform::registry::asString(value)) {
        return *text;
    }
    if (const auto number = platform::registry::asDword(value)) {
        return hexNumber(*number);
    }
    if (const auto number = platform::registry::asQword(value)) {
        return hexNumber(*number);
    }
    std::string hex;
    for (const auto byte : value.data) {
        constexpr std::string_view digits = "0123456789ABCDEF";
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace regtool
