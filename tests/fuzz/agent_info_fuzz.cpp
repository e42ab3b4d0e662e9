// The JSON documents the agent reads from pages and from the product's server.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    agentinfo::CallerParam caller;
    agentinfo::AgentReturnInfo answer;
    agentinfo::XDataInfo extra;
    (void)agentinfo::readJson(text, caller);
    if (!agentinfo::readJson(text, answer)) {
        (void)agentinfo::writeJson(agentinfo::workReturnInfo{});
    }
    (void)agentinfo::readJson(text, extra);
    return 0;
}
