#pragma once
// Base64 in the two alphabets the agent meets: standard with "=" padding (encrypted texts) and
// URL-safe without padding (token segments). Decoding is strict: any other character, a wrong
// length or misplaced padding is an error.

#include <string>
#include <string_view>

#include "common_type.h"

namespace nemrixlib {

std::string CommonCryptBase64StdEncode(std::string_view bytes);
Result<std::string> CommonCryptBase64StdDecode(std::string_view text);

std::string CommonCryptBase64RawUrlEncode(std::string_view bytes);
Result<std::string> CommonCryptBase64RawUrlDecode(std::string_view text);

}  // namespace nemrixlib
