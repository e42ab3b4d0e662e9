/*
 * Issues signed requests that a page hands to the agent, and answers them when they come back
 * through a relay. pageRequest() files the command, the user and a random value in pending_ under
 * a fresh nonce. answerRelayed() finds that entry by the nonce in the relayed token, removes it
 * and signs the answer, so a request is answered at most once. mutex_ guards pending_, which links
 * the two calls. Without keys both refuse.
 */
#include "AgentSide.h"

#include <chrono>

#include "RelayExchange.h"

namespace demoserver {
namespace {

// Added to the issue time in both sets of claims: issued at 1000, they expire at 1300.
constexpr int requestLifetimeSeconds = 300;
// Requests a page never hands to the agent are bounded: some older one gives way.
constexpr size_t maxPending = 256;

std::string refusal(const std::string& error) {
    return nlohmann::json{{"Error", error}, {"Result", nlohmann::json::object()}}.dump();
}

long long nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

AgentSide::AgentSide(std::optional<AgentKeyTexts> keys, LoginService& logins)
    : keys_(std::move(keys)), logins_(logins) {}

std::optional<nlohmann::json> AgentSide::pageRequest(const std::string& command,
                                                     const std::string& relayUrl,
                                                     const std::optional<DemoUser>& user,
                                                     std::string& why) {
    if (!keys_) {
        why = "server not configured";
        return std::nullopt;
    }
    if (command != "info" && command != "applogin") {
        why = "unknown command: " + command;
        return std::nullopt;
    }
    if (command == "applogin" && !user) {
        why = "not logged on";
        return std::nullopt;
    }
    // The nonce does three jobs: it goes into the derived keys, travels in the token's claims, and
    // names the entry in pending_.
    const std::string nonce = randomToken();
    const long long now = nowSeconds();
    const auto keys = agentrelay::relayKeysFor(keys_->head, appId, keys_->tail, nonce);
    const nlohmann::json tokenClaims = {{"AppID", appId},
                                        {"ServerURL", relayUrl},
                                        {"AppInstallName", "Zephlor"},
                                        {"AppExeName", "nemrix"},
                                        {"Nonce", nonce},
                                        {"iat", now},
                                        {"exp", now + requestLifetimeSeconds}};
    const nlohmann::json requestClaims = {
        {"Command", command}, {"iat", now}, {"exp", now + requestLifetimeSeconds}};
    {
        std::lock_guard lock(mutex_);
        // Makes room before inserting, so the map holds 256 entries at most. A request evicted
        // here is later refused as unknown.
        if (pending_.size() >= maxPending) {
            pending_.erase(pending_.begin());
        }
        pending_[nonce] = {command, user ? user->fullId() : "", randomToken()};
    }
    return nlohmann::json{
        {"AppID", appId},
        {"Token", agentrelay::makeJwt(keys.tokenKey, tokenClaims)},
        {"Info", agentrelay::encryptText(keys, agentrelay::makeJwt(keys.tokenKey, requestClaims))}};
}

std::string AgentSide::answerRelayed(const std::string& contentType, const std::string& body) {
    if (!keys_) {
        return refusal("server not configured");
    }
    const auto request = agentrelay::understandRelayed(keys_->head, keys_->tail, contentType, body);
    if (!request.problems.empty()) {
        return refusal("bad request: " + request.problems.front());
    }
    const auto nonce = request.tokenClaims.value("Nonce", std::string());
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        const auto found = pending_.find(nonce);
        if (found == pending_.end()) {
            return refusal("unknown or used request");
        }
        // Copied out because erasing ends the iterator. The entry goes before the commands are
        // compared, so a mismatch uses up the request too, and the lock is released before
        // anything is signed.
        pending = found->second;
        pending_.erase(found);
    }
    if (pending.command != request.command) {
        return refusal("command differs from the one issued");
    }
    if (request.command == "applogin") {
        // User and random value come from the stored entry, not from the relayed request; the
        // login service and the signed answer get the same pair.
        logins_.grantAgentLogin(pending.fullId, nonce, pending.custom);
        return agentrelay::signedAnswer(
            request, agentrelay::answerClaims(
                         "applogin", {{"UserID", pending.fullId}, {"Custom", pending.custom}}));
    }
    return agentrelay::signedAnswer(request, agentrelay::answerClaims(request.command),
                                    {{"Origin", request.origin}});
}

}  // namespace demoserver
