#include "common_func_json.h"

namespace nemrixlib {
namespace {

// Where the string whose text starts at `at` closes, npos when it does not. Long strings (tokens,
// cipher texts) are skipped a search at a time rather than a character at a time.
std::size_t closingQuote(std::string_view text, std::size_t at) {
    for (;;) {
        const std::size_t quote = text.find('"', at);
        const std::size_t escape = text.substr(0, quote).find('\\', at);
        if (escape == std::string_view::npos) {
            return quote;
        }
        at = escape + 2;
    }
}

}  // namespace

bool CommonFuncJsonDepthWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            at = closingQuote(text, at + 1);
            if (at == std::string_view::npos) {
                return true;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace nemrixlib
