/*
 * Pads by building slightly too much padding from whole copies of pad and then cutting to the
 * exact byte count, which is how a pad of several bytes still gives a result of exactly length
 * bytes.
 */
#include "common_string_func.h"

#include <cmath>

namespace nemrixlib {
namespace {

std::string repeat(std::string_view pad, std::size_t times) {
    std::string repeated;
    repeated.reserve(pad.size() * times);
    for (std::size_t index = 0; index < times; ++index) {
        repeated += pad;
    }
    return repeated;
}

}  // namespace

std::string CommonStringFuncPadStr(std::string_view text, std::size_t length, std::string_view pad,
                                   std::string_view side) {
    if (text.size() >= length || pad.empty()) {
        return std::string(text);
    }
    const double padLength = static_cast<double>(pad.size());
    // The sum equals length / pad size rounded up: length 10 with a 3-byte pad gives 1 + 7/3 =
    // 3.33, so 4 copies or 12 bytes.
    const auto times = static_cast<std::size_t>(
        std::ceil(1 + (static_cast<double>(length) - padLength) / padLength));
    if (side == "LEFT") {
        const std::string padded = repeat(pad, times) + std::string(text);
        return padded.substr(padded.size() - length);
    }
    if (side == "RIGHT") {
        return (std::string(text) + repeat(pad, times)).substr(0, length);
    }
    if (side == "BOTH") {
        // An odd gap puts the extra byte after the text: a gap of 3 gives half 1.5, so 1 byte
        // before and 2 after.
        const double half = static_cast<double>(length - text.size()) / 2;
        const std::string halfPad =
            repeat(pad, static_cast<std::size_t>(std::ceil(half / padLength)));
        return halfPad.substr(0, static_cast<std::size_t>(std::floor(half))) + std::string(text) +
               halfPad.substr(0, static_cast<std::size_t>(std::ceil(half)));
    }
    return {};
}

}  // namespace nemrixlib
