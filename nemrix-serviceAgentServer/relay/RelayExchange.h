#pragma once
// What the product's server makes of a request the agent relays (content type, field order, the
// page's token, its request and the origin named in XData) and how it answers (an empty Error,
// the Result, and Info = encrypt(sign(claims))).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RelayCrypto.h"

namespace agentrelay {

struct RelayedRequest {
    std::string contentType;
    std::string body;
    nlohmann::ordered_json fields;      // the body's JSON, in order
    std::string origin;                 // decrypted from XData
    RelayKeys keys;                     // derived from the caller token's AppID and Nonce
    std::vector<std::string> problems;  // what the agent got wrong; empty when all checked out
    nlohmann::json tokenClaims;         // the page's token, verified
    std::string command;                // the Command claim of the page's request (Info)
};

RelayedRequest understandRelayed(const std::string& keyHead, const std::string& keyTail,
                                 const std::string& contentType, const std::string& body);

// The usual answer; signingKey empty: the request's own token key.
std::string signedAnswer(const RelayedRequest& request, const nlohmann::json& claims,
                         const nlohmann::json& result = nlohmann::json::object(),
                         const std::string& signingKey = "");

// Claims of an answer with the command and the objects the agent insists on.
nlohmann::json answerClaims(
    const std::string& command,
    const nlohmann::json& requestDataRequestData = nlohmann::json::object());

}  // namespace agentrelay
