#pragma once
// The server's side of the service agent: it hands a logged-on page a signed request for the
// agent, and answers what the agent relays from it with a signed command.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LoginService.h"

namespace demoserver {

struct AgentKeyTexts {
    std::string head;
    std::string tail;
};

class AgentSide {
public:
    // Without key texts every request is refused with "server not configured".
    AgentSide(std::optional<AgentKeyTexts> keys, LoginService& logins);

    // The body a page posts to the agent ("AppID", "Token", "Info") for command "info" or
    // "applogin" (which needs the page's user); relayUrl is where the agent relays it.
    // std::nullopt with why set when it cannot be made.
    std::optional<nlohmann::json> pageRequest(const std::string& command,
                                              const std::string& relayUrl,
                                              const std::optional<DemoUser>& user,
                                              std::string& why);

    // The answer to a relayed request (always HTTP 200; refusals carry "Error").
    std::string answerRelayed(const std::string& contentType, const std::string& body);

    static constexpr const char* appId = "nemrix-demo";

private:
    struct Pending {
        std::string command;
        std::string fullId;
        std::string custom;
    };

    std::optional<AgentKeyTexts> keys_;
    LoginService& logins_;
    std::mutex mutex_;
    std::map<std::string, Pending> pending_;  // by nonce; each request is answered once
};

}  // namespace demoserver
