#pragma once
// The JSON types that the agent and the product's server exchange, and the agent's replies.
// Reading matches keys without regard to letter case, ignores unknown keys and fails on a value
// of the wrong kind; writing keeps the field order where the peer expects it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace agentinfo {

// Body of a page's request to the agent.
struct CallerParam {
    std::string AppID;
    std::string Token;
    std::string Info;
};

// Body the agent relays to the server.
struct AgentParam {
    std::string AppID;
    std::string Token;
    std::string Info;
    std::string XData;
};

struct XDataInfo {
    std::string Origin;
};

struct AgentInfo {
    std::int64_t Port = 0;
    std::int64_t RateLimitPerSec = 0;
    std::int64_t ExpireSec = 0;
    std::string AppInstallSite;
    std::string AppInstallURL;
};

// The server's answer.
struct AgentReturnInfo {
    std::string Error;
    nlohmann::json Result;  // object, or null when absent
    AgentInfo Agent;
    std::string AppID;
    std::string Token;
    std::string Info;
};

// The agent's reply to /agent/work.
struct workReturnInfo {
    std::string Error;
    nlohmann::json Result = nlohmann::json::object();
};

// The reply of the local-host guard.
struct serverReturnInfo {
    std::string Error;
};

// std::nullopt on success, else what could not be read.
std::optional<std::string> readJson(std::string_view text, CallerParam& target);
std::optional<std::string> readJson(std::string_view text, AgentReturnInfo& target);
std::optional<std::string> readJson(std::string_view text, XDataInfo& target);

// Compact, fields in declaration order.
std::string writeJson(const AgentParam& value);
std::string writeJson(const XDataInfo& value);
// Indented by two spaces, object keys in alphabetical order.
std::string writeJson(workReturnInfo value);
std::string writeJson(const serverReturnInfo& value);

}  // namespace agentinfo
