// A sending transfer job driven by a hostile receiver over a connection in memory: whatever the
// receiver asks, the job ends, and what it sends is whole headers, each SEND of a file followed
// by exactly the announced bytes of that file from the announced position.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzJobRun.h"
#include "FuzzSupport.h"
#include "uGlobal.h"
#include "uLogThread.h"
#include "uP2PFileModule.h"
#include "uP2PFileWorkInfo.h"

namespace fs = std::filesystem;

namespace {

// Small enough that a run copies little, large enough that the big file goes as several
// segments of several pieces each.
constexpr std::int64_t MaxSegment = 1000;
constexpr std::size_t PieceSize = 256;

struct TSource {
    fs::path Path;
    std::string Bytes;
    const char* Type;
};

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    }
    return bytes;
}

std::vector<TSource> MakeSources(const fs::path& folder) {
    std::vector<TSource> sources = {{folder / "one.txt", Pattern(100), "F"},
                                    {folder / "empty.bin", "", "F"},
                                    {folder / "dir", "", "D"},
                                    {folder / "big.bin", Pattern(3000), "F"}};
    for (const TSource& source : sources) {
        if (std::string_view(source.Type) == "D") {
            fs::create_directories(source.Path);
        } else {
            std::ofstream(source.Path, std::ios::binary) << source.Bytes;
        }
    }
    return sources;
}

// Reads the segments that follow a SEND off the sent bytes; false when they are not exactly
// expected.
bool TakeSegments(std::string_view& sent, std::string_view expected) {
    std::string got;
    do {
        if (sent.size() < 4) {
            return false;
        }
        const std::uint32_t length = std::uint32_t(std::uint8_t(sent[0])) << 24 |
                                     std::uint32_t(std::uint8_t(sent[1])) << 16 |
                                     std::uint32_t(std::uint8_t(sent[2])) << 8 |
                                     std::uint32_t(std::uint8_t(sent[3]));
        sent.remove_prefix(4);
        if (length > sent.size() || length > MaxSegment) {
            return false;
        }
        got.append(sent.substr(0, length));
        sent.remove_prefix(length);
    } while (got.size() < expected.size());
    return got == expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("p2p-send");
    static const std::vector<TSource> sources = MakeSources(scratch.Path());
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    static TP2PFileModule module;

    TP2PFileWorkParams params;
    params.IsSendRole = true;
    params.WorkId = "fuzzwork";
    params.PeerUid = "receiver";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        params.Files.push_back({static_cast<std::int64_t>(i), "", sources[i].Path.string(),
                                static_cast<std::int64_t>(sources[i].Bytes.size()), "0",
                                sources[i].Type});
    }
    TP2PFileSettings settings;
    settings.UserUUID = "sender";
    settings.Pacing = TP2PFilePacing::Off();
    settings.MaxSegmentLength = MaxSegment;
    auto job = TP2PFileWorkInfo::Create(module, params, settings, nullptr);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto peer = fuzzsupport::RunJobOver(*job, input, PieceSize);

    std::string_view sent = peer->Written();
    while (!sent.empty()) {
        if (sent.size() < P2PFileHeaderSize) {
            __builtin_trap();
        }
        TP2PFileHeader::Bytes bytes;
        sent.copy(bytes.data(), bytes.size());
        sent.remove_prefix(bytes.size());
        const TP2PFileHeader header = TP2PFileHeader::Decode(bytes);
        if (header.Command != P2PFileCommand::Send || header.FileType != "F") {
            continue;
        }
        if (header.FileIndex < 0 || header.FileIndex >= static_cast<std::int64_t>(sources.size())) {
            __builtin_trap();
        }
        const std::string& file = sources[static_cast<std::size_t>(header.FileIndex)].Bytes;
        if (header.FileSize != static_cast<std::int64_t>(file.size()) || header.Position < 0 ||
            header.Position > header.FileSize ||
            !TakeSegments(
                sent, std::string_view(file).substr(static_cast<std::size_t>(header.Position)))) {
            __builtin_trap();
        }
    }
    return 0;
}
