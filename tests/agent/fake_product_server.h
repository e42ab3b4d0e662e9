#pragma once
// A stand-in for the product's server on a loopback port: it checks what the agent relays
// (content type, field order, the page's token and Info passed through, XData naming the page's
// origin) and answers as the test scripts it.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RelayExchange.h"
#include "test_crypto.h"

namespace httplib {
class Server;
}

namespace agenttest {

// One relayed request as the fake server understood it.
using Relayed = agentrelay::RelayedRequest;

struct Answer {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
};

using Script = std::function<Answer(const Relayed&)>;

class FakeProductServer {
public:
    FakeProductServer(std::string keyHead, std::string keyTail);
    ~FakeProductServer();

    std::string url() const;  // the relay address to name in tokens
    void script(Script script);
    std::vector<Relayed> relayed() const;
    // The agent's port of each relayed request's connection, in the order they arrived.
    std::vector<int> peerPorts() const;

    // The usual answer: Error empty, the given Result, Info = encrypt(sign(claims)).
    static std::string signedAnswer(const Relayed& request, const nlohmann::json& claims,
                                    const nlohmann::json& result = nlohmann::json::object(),
                                    const std::string& signingKey = "") {
        return agentrelay::signedAnswer(request, claims, result, signingKey);
    }

private:
    std::string keyHead_;
    std::string keyTail_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<Relayed> relayed_;
    std::vector<int> peerPorts_;
};

using agentrelay::answerClaims;

}  // namespace agenttest
