#pragma once

#include <string>
#include <string_view>

namespace nemrixlib {

// Pads text to length bytes with repeats of pad on side "LEFT", "RIGHT" or "BOTH" (half before,
// half after). A text already long enough, or an empty pad, is returned unchanged; any other side
// gives "".
std::string CommonStringFuncPadStr(std::string_view text, std::size_t length, std::string_view pad,
                                   std::string_view side);

}  // namespace nemrixlib
