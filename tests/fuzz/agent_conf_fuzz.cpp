// The agent's configuration file, whatever an administrator or a broken editor left in it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "agent_settings.h"

// Each run stores the input as a file, has readAgentSettings parse it, and traps if key texts are
// present with a head size other than 21 or a tail size other than 2.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process; the process id keeps fuzzers running in parallel off each other's
    // file.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("nemrix-agent-conf-fuzz-" + std::to_string(::getpid()) + ".conf");
    {
        // Truncation drops the previous run's bytes, and the enclosing block closes the stream,
        // flushing it before the file is read.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const agent::AgentSettings settings = agent::readAgentSettings(file);
    if (settings.keyTexts &&
        (settings.keyTexts->head.size() != 21 || settings.keyTexts->tail.size() != 2)) {
        __builtin_trap();
    }
    return 0;
}
