#include "fake_product_server.h"

#include <httplib.h>

namespace agenttest {

FakeProductServer::FakeProductServer(std::string keyHead, std::string keyTail)
    : keyHead_(std::move(keyHead)),
      keyTail_(std::move(keyTail)),
      server_(std::make_unique<httplib::Server>()) {
    server_->Post("/relay", [this](const httplib::Request& request, httplib::Response& response) {
        Relayed relayed = understand(request.get_header_value("Content-Type"), request.body);
        Script script;
        {
            std::lock_guard lock(mutex_);
            relayed_.push_back(relayed);
            script = script_;
        }
        const Answer answer = script ? script(relayed) : Answer{404, "", {}};
        std::this_thread::sleep_for(answer.delay);
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

FakeProductServer::~FakeProductServer() {
    server_->stop();
    thread_.join();
}

std::string FakeProductServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/relay";
}

void FakeProductServer::script(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

std::vector<Relayed> FakeProductServer::relayed() const {
    std::lock_guard lock(mutex_);
    return relayed_;
}

Relayed FakeProductServer::understand(const std::string& contentType,
                                      const std::string& body) const {
    Relayed relayed{contentType, body, nullptr, "", {}, {}};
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
    if (order != std::vector<std::string>{"AppID", "Token", "Info", "XData"}) {
        relayed.problems.push_back("fields out of order: " + body);
        return relayed;
    }
    const std::string appId = relayed.fields["AppID"];
    const nlohmann::json claims =
        verifiedClaims(keyHead_ + appId + keyTail_, relayed.fields["Token"].get<std::string>());
    if (claims.is_null()) {
        relayed.problems.push_back("token does not verify");
        return relayed;
    }
    relayed.keys = testKeysFor(keyHead_, appId, keyTail_, claims.value("Nonce", ""));
    const auto xData = nlohmann::json::parse(
        decryptForTest(relayed.keys, relayed.fields["XData"].get<std::string>()));
    relayed.origin = xData.value("Origin", "<none>");
    return relayed;
}

std::string FakeProductServer::signedAnswer(const Relayed& request, const nlohmann::json& claims,
                                            const nlohmann::json& result,
                                            const std::string& signingKey) {
    const std::string key = signingKey.empty() ? request.keys.tokenKey : signingKey;
    return nlohmann::json{{"Error", ""},
                          {"Result", result},
                          {"Agent", {{"Port", 57880}, {"ExpireSec", 60}}},
                          {"Info", encryptForTest(request.keys, makeJwt(key, claims))}}
        .dump();
}

nlohmann::json answerClaims(const std::string& command,
                            const nlohmann::json& requestDataRequestData) {
    return {{"Command", command},
            {"RequestData",
             {{"RequestData", requestDataRequestData}, {"ResponseData", nlohmann::json::object()}}},
            {"ResponseData", nlohmann::json::object()}};
}

}  // namespace agenttest
