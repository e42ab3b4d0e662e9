// The fixed P2P header and the folder and file names a peer offers: decoded or refused, and a
// cleaned path never leaves its target folder nor keeps a control character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "P2PFileLocalPath.h"
#include "uP2PFileHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    TP2PFileHeader::Bytes header{};
    std::memcpy(header.data(), input.data(), std::min(input.size(), header.size()));
    try {
        const TP2PFileHeader decoded = TP2PFileHeader::Decode(header);
        (void)decoded.Encode();
    } catch (const std::runtime_error&) {
    }
    const auto split = input.find('|');
    const std::string dirpath = split == std::string::npos ? "" : input.substr(0, split);
    const std::string name = split == std::string::npos ? input : input.substr(split + 1);
    const std::filesystem::path target = "/nonexistent-fuzz-target/in";
    if (const auto local = P2PFileLocalPathFor(target, dirpath, name)) {
        const std::string file = local->File.string();
        if (file.rfind(target.string() + "/", 0) != 0 ||
            std::any_of(file.begin(), file.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            __builtin_trap();
        }
    }
    return 0;
}
