#pragma once
// Case-insensitive matching of UTF-8 names: two names match when their folded forms are equal.
// The folding is Unicode simple case folding (one code point to one), so "ÄB" matches "äb" and
// "ΣΟΦΟΣ" matches "σοφος"; scripts without case (Hangul, Han) are left as they are.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folded form of utf8; std::nullopt when utf8 is not well-formed UTF-8.
std::optional<std::string> foldCase(std::string_view utf8);

}  // namespace platform
