/*
 * Turns JSON values into plain text, picks the caller's address out of proxy headers and copies
 * members between JSON objects. The functions keep no state of their own. Text conversion logs the
 * kinds it has no text for, so an empty result can stand for null, an empty string or such a
 * value.
 */
#include "common_func.h"

#include <charconv>
#include <cmath>

#include "common_log.h"

namespace nemrixlib {
namespace {

// Fixed notation is kept to magnitudes from 1e-6 up to but not including 1e21, so the digits fit
// in text: 1500000.0 gives "1500000", 1e21 gives "1e+21". Zero is tested apart because it would
// otherwise count as below 1e-6.
std::string shortestDecimal(double number) {
    const double magnitude = std::fabs(number);
    const bool scientific = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char text[64];
    const auto result =
        std::to_chars(std::begin(text), std::end(text), number,
                      scientific ? std::chars_format::scientific : std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string kindName(const nlohmann::json& value) {
    return value.is_boolean() ? "bool" : value.type_name();
}

}  // namespace

std::string CommonFuncStringValue(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return std::string(bytes.begin(), bytes.end());
        }
        case nlohmann::json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return shortestDecimal(value.get<double>());
        case nlohmann::json::value_t::null:
            return {};
        default: {
            // A length and the start only: the value may be large.
            constexpr std::size_t kShownBytes = 200;
            // The replace handler substitutes invalid UTF-8, where the default one would throw.
            std::string shown =
                value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            if (shown.size() > kShownBytes) {
                // The right side is built before the assignment, so a 5000-byte dump still ends in
                // "... (5000 bytes)".
                shown = shown.substr(0, kShownBytes) + "... (" + std::to_string(shown.size()) +
                        " bytes)";
            }
            CommonLogPrintln({"[ERROR] CommonFuncStringValue : " + shown + " : " + shown + " : " +
                              kindName(value)});
            return {};
        }
    }
}

std::string CommonFuncRemoteRealIP(std::string_view forwardedFor, std::string_view realIp,
                                   std::string_view peerHost) {
    if (!forwardedFor.empty()) {
        // Without a separator find gives npos, and substr then returns the whole text.
        return std::string(forwardedFor.substr(0, forwardedFor.find(", ")));
    }
    if (!realIp.empty()) {
        return std::string(realIp);
    }
    return std::string(peerHost);
}

void CommonFuncMapCopy(const nlohmann::json& source, nlohmann::json& target) {
    if (!source.is_object()) {
        return;
    }
    // Values are replaced whole, not merged: a nested object in source displaces the one under the
    // same key in target.
    for (const auto& [key, value] : source.items()) {
        target[key] = value;
    }
}

}  // namespace nemrixlib
