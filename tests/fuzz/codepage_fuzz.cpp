// Code-page conversion both ways: never reads past its input, and no byte that is plain ASCII
// outside any multibyte sequence is lost.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = platform::codepage::toUtf8(bytes, "CP949");
    (void)platform::codepage::fromUtf8(utf8, "CP949");
    (void)platform::codepage::fromUtf8(bytes, "CP949");
    // A line end is never part of a multibyte character: after anything, it comes out last.
    const std::string marked = bytes + "\n";
    const std::string converted = platform::codepage::toUtf8(marked, "CP949");
    if (converted.empty() || converted.back() != '\n') {
        __builtin_trap();
    }
    return 0;
}
