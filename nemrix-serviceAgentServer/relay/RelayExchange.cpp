/*
 * Unpacks a request relayed by the agent and builds the encrypted answer to it. understandRelayed
 * goes from the outside in: content type, field order, token, then the texts that the token's
 * nonce unlocks. It collects problems in the result instead of throwing for them, and returns
 * early where later steps would lack their input. signedAnswer reuses the keys found there, so the
 * request must have got past the token check first.
 */
#include "RelayExchange.h"

#include <stdexcept>

namespace agentrelay {
namespace {

std::string textField(const nlohmann::ordered_json& fields, const char* name) {
    // Indexing a const object requires the key to exist; the field order check in
    // understandRelayed ensures that.
    const auto& value = fields[name];
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The page's request, checked by the agent before it relayed it: its command, or empty.
std::string requestCommand(const RelayedRequest& relayed, const std::string& info) {
    try {
        // Info is a token inside a cipher text, so it is decrypted first and then verified with
        // the same token key. A failure gives an empty command and adds no problem.
        const nlohmann::json claims =
            verifiedClaims(relayed.keys.tokenKey, decryptText(relayed.keys, info));
        if (claims.is_object() && claims.contains("Command") && claims["Command"].is_string()) {
            return claims["Command"].get<std::string>();
        }
    } catch (const std::runtime_error&) {
    }
    return "";
}

}  // namespace

RelayedRequest understandRelayed(const std::string& keyHead, const std::string& keyTail,
                                 const std::string& contentType, const std::string& body) {
    RelayedRequest relayed;
    relayed.contentType = contentType;
    relayed.body = body;
    // A wrong content type is noted but does not stop the checks, since the body may still be
    // readable.
    if (contentType != "application/json; charset=UTF-8") {
        relayed.problems.push_back("content type " + contentType);
    }
    relayed.fields = nlohmann::ordered_json::parse(body, nullptr, false);
    std::vector<std::string> order;
    if (relayed.fields.is_object()) {
        for (const auto& [key, value] : relayed.fields.items()) {
            order.push_back(key);
        }
    }
    // This one comparison catches missing, extra and reordered fields. Unparsable JSON leaves the
    // list empty and fails here too.
    if (order != std::vector<std::string>{"AppID", "Token", "Info", "XData"}) {
        relayed.problems.push_back("fields out of order: " + body);
        return relayed;
    }
    const std::string appId = textField(relayed.fields, "AppID");
    // The token key needs no nonce, so the token can be verified before its Nonce claim is used.
    relayed.tokenClaims =
        verifiedClaims(keyHead + appId + keyTail, textField(relayed.fields, "Token"));
    if (relayed.tokenClaims.is_null()) {
        relayed.problems.push_back("token does not verify");
        return relayed;
    }
    const auto nonce = relayed.tokenClaims.value("Nonce", nlohmann::json());
    relayed.keys =
        relayKeysFor(keyHead, appId, keyTail, nonce.is_string() ? nonce.get<std::string>() : "");
    try {
        const auto xData = nlohmann::json::parse(
            decryptText(relayed.keys, textField(relayed.fields, "XData")), nullptr, false);
        const auto origin = xData.is_object() ? xData.value("Origin", nlohmann::json()) : nullptr;
        relayed.origin = origin.is_string() ? origin.get<std::string>() : "<none>";
    } catch (const std::runtime_error& failure) {
        relayed.problems.push_back(std::string("XData: ") + failure.what());
    }
    relayed.command = requestCommand(relayed, textField(relayed.fields, "Info"));
    return relayed;
}

std::string signedAnswer(const RelayedRequest& request, const nlohmann::json& claims,
                         const nlohmann::json& result, const std::string& signingKey) {
    // Another signing key changes the signature alone. Encryption still uses the request's keys,
    // so Info can be decrypted but its token fails against the request's token key.
    const std::string key = signingKey.empty() ? request.keys.tokenKey : signingKey;
    return nlohmann::json{{"Error", ""},
                          {"Result", result},
                          {"Agent", {{"Port", 57880}, {"ExpireSec", 60}}},
                          {"Info", encryptText(request.keys, makeJwt(key, claims))}}
        .dump();
}

nlohmann::json answerClaims(const std::string& command,
                            const nlohmann::json& requestDataRequestData) {
    // RequestData is nested on purpose: the caller's object sits at RequestData.RequestData,
    // beside an empty ResponseData.
    return {{"Command", command},
            {"RequestData",
             {{"RequestData", requestDataRequestData}, {"ResponseData", nlohmann::json::object()}}},
            {"ResponseData", nlohmann::json::object()}};
}

}  // namespace agentrelay
