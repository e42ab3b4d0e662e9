// Tokens as a page may send them: the parser must refuse or accept, never crash or recurse deep.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common_func_jwt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    const auto parsed = nemrixlib::CommonFuncParseJwtTokenWithHMAC("fuzz-key", token);
    if (parsed.ok()) {
        (void)parsed.value.claims.dump();
    }
    return 0;
}
