// A receiving transfer job driven by a hostile sender over a connection in memory: whatever the
// sender offers and writes, the job ends, answers only with whole headers, writes only below its
// target folder, never more file bytes than the sender sent, and no file past the largest size
// offered.
// Input: a flag byte, the first entry's "folder|name" up to a line end, then the sender's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "FuzzJobRun.h"
#include "FuzzSupport.h"
#include "uGlobal.h"
#include "uLogThread.h"
#include "uP2PFileModule.h"
#include "uP2PFileWorkInfo.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t LargestOffered = 300;

std::uintmax_t BytesBelow(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink() || (!entry.is_regular_file() && !entry.is_directory())) {
            __builtin_trap();  // the job makes files and folders only
        }
        if (entry.is_regular_file() && entry.file_size() > LargestOffered) {
            __builtin_trap();  // written past every size the user accepted
        }
        if (entry.is_regular_file()) {
            total += entry.file_size();
        }
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("p2p-receive");
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    static TP2PFileModule module;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto lineEnd = all.find('\n');
    if (size < 1 || lineEnd == std::string_view::npos) {
        return 0;
    }
    const auto [dirPath, name] = fuzzsupport::SplitInput<2>(all.substr(1, lineEnd - 1), '|');
    scratch.Clear();
    const fs::path target = scratch.Path() / "in";
    fs::create_directories(target);
    // First byte: bit 0 resumes, bit 1 leaves a part of the first file from an earlier attempt.
    const bool resume = data[0] & 1;
    std::uintmax_t before = 0;
    if (data[0] & 2) {
        std::ofstream(target / "a.txt", std::ios::binary) << "abc";
        before = 3;
    }
    TP2PFileWorkParams params;
    params.IsSendRole = false;
    params.IsResume = resume;
    params.WorkId = "fuzzwork";
    params.PeerUid = "sender";
    params.TargetFolder = target;
    params.Files = {{0, std::string(dirPath), std::string(name), 5, "0", "F"},
                    {1, "", "docs", 0, "0", "D"},
                    {2, "docs", "b.bin", LargestOffered, "0", "F"},
                    {3, "", "a.txt", 7, "0", "F"}};
    TP2PFileSettings settings;
    settings.UserUUID = "receiver";
    settings.Pacing = TP2PFilePacing::Off();
    settings.MaxSegmentLength = 100000;
    settings.MaxFileSize = 1 << 20;
    auto job = TP2PFileWorkInfo::Create(module, params, settings, nullptr);
    job->SetTargetFolder(target);

    const std::string_view input = all.substr(lineEnd + 1);
    const auto peer = fuzzsupport::RunJobOver(*job, input);

    for (const auto& entry : fs::directory_iterator(scratch.Path())) {
        if (entry.path() != target) {
            __builtin_trap();  // written beside the target folder
        }
    }
    if (peer->Written().size() % P2PFileHeaderSize != 0 ||
        BytesBelow(scratch.Path()) > before + input.size()) {
        __builtin_trap();
    }
    for (std::size_t at = 0; at < peer->Written().size(); at += P2PFileHeaderSize) {
        TP2PFileHeader::Bytes bytes;
        peer->Written().copy(bytes.data(), bytes.size(), at);
        const TP2PFileHeader answer = TP2PFileHeader::Decode(bytes);
        if (answer.Command == P2PFileCommand::Call &&
            (answer.FileIndex < 0 || answer.FileIndex >= 4)) {
            __builtin_trap();
        }
    }
    return 0;
}
