#pragma once
// Where the agent keeps its files, and the settings it reads at start from agent.conf there.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace agent {

inline constexpr const char* kServiceName = "nemrixServiceAgent";

// $PROGRAMDATA/nemrixServiceAgent, or /var/lib/nemrixServiceAgent when PROGRAMDATA is unset.
std::filesystem::path agentFolder();

// The two fixed texts that the key text is built from; shared with the product's server.
struct KeyTexts {
    std::string head;  // 21 characters
    std::string tail;  // 2 characters
};

struct AgentSettings {
    std::optional<KeyTexts> keyTexts;  // absent: every work request answers "agent not configured"
    std::chrono::seconds relayTimeout{30};
};

// Lines "KeyHead=", "KeyTail=", "RelayTimeoutSec="; "#" starts a comment. A missing file or bad
// value is logged and leaves that setting at its default.
AgentSettings readAgentSettings(const std::filesystem::path& file);

}  // namespace agent
