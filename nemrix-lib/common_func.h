#pragma once
// Small helpers of the agent: claim values as text, the caller's address for the log, map copy.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nemrixlib {

// Texts give themselves, numbers their shortest decimal form (exponent below 1e-6 and from 1e21
// on), null gives "". Booleans, objects and arrays give "" and an error log line.
std::string CommonFuncStringValue(const nlohmann::json& value);

// First item of X-Forwarded-For (split at ", "), else X-Real-IP, else the peer's host.
std::string CommonFuncRemoteRealIP(std::string_view forwardedFor, std::string_view realIp,
                                   std::string_view peerHost);

// Stores every member of source in target (an object), overwriting equal keys.
void CommonFuncMapCopy(const nlohmann::json& source, nlohmann::json& target);

}  // namespace nemrixlib
