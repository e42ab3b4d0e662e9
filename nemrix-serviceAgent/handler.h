#pragma once
// The work of POST /agent/work: check the page's token and request, relay it to the server named
// in the token, check the server's signed answer and carry out its command.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "agent_settings.h"
#include "common_func_win_startprocess.h"
#include "common_type.h"
#include "info.h"

namespace agent {

// What Work needs of the page's HTTP request.
struct WorkRequest {
    std::string contentType;
    std::string body;
    // Form fields, already split by the HTTP server (URL-encoded body, query, multipart).
    std::function<std::optional<std::string>(const std::string& name)> formField;
    std::string origin;  // first "Origin" header, "" when none
    nemrixlib::LoopbackConnection caller;
};

// Short text for the reply's Error, and the detailed error for the log.
using WorkOutcome = std::pair<std::string, nemrixlib::Error>;

struct handler {
    AgentSettings settings;

    agentinfo::workReturnInfo Work(const WorkRequest& request) const;
};

// The members of the "info" result.
void WorkInfo(nlohmann::json& result);

WorkOutcome WorkAppLogin(const nemrixlib::LoopbackConnection& caller, const nlohmann::json& claims,
                         const nlohmann::json& requestDataRequestData,
                         const nlohmann::json& requestDataResponseData,
                         const nlohmann::json& responseData, nlohmann::json& result);

}  // namespace agent
