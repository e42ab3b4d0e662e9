#pragma once
// JSON from outside the process. Nesting is bounded before parsing, so that no recursive walk
// over the result (writing it out, comparing it) can exhaust a thread's stack.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nemrixlib {

constexpr std::size_t kCommonFuncJsonMaxDepth = 64;

// True when no array or object in text nests deeper than limit (strings are skipped).
bool CommonFuncJsonDepthWithin(std::string_view text, std::size_t limit = kCommonFuncJsonMaxDepth);

// The parsed document; std::nullopt when text is no JSON or nests too deep.
template <class Json = nlohmann::json>
std::optional<Json> CommonFuncParseJson(std::string_view text) {
    if (!CommonFuncJsonDepthWithin(text)) {
        return std::nullopt;
    }
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace nemrixlib
