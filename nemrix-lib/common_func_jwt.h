#pragma once
// Verification of a JSON Web Token signed with HMAC (HS256, HS384, HS512). The time claims
// "exp", "iat" and "nbf" are checked when present.

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common_type.h"

namespace nemrixlib {

struct JwtToken {
    std::string raw;
    nlohmann::json header;  // object
    nlohmann::json claims;  // object
};

// Errors: "Unexpected signing method: <alg>" for any other method, the parser's own words for
// malformed, forged or out-of-time tokens, "Invalid JwtToken" when the claims are not an object.
Result<JwtToken> CommonFuncParseJwtTokenWithHMAC(
    std::string_view key, std::string_view token,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace nemrixlib
