#include "fake_product_server.h"

#include <httplib.h>

namespace agenttest {

FakeProductServer::FakeProductServer(std::string keyHead, std::string keyTail)
    : keyHead_(std::move(keyHead)),
      keyTail_(std::move(keyTail)),
      server_(std::make_unique<httplib::Server>()) {
    // As a real server does: the relay keeps its connection, and an answer's body sent after its
    // headers must not wait for the agent's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    server_->Post("/relay", [this](const httplib::Request& request, httplib::Response& response) {
        Relayed relayed = agentrelay::understandRelayed(
            keyHead_, keyTail_, request.get_header_value("Content-Type"), request.body);
        Script script;
        {
            std::lock_guard lock(mutex_);
            relayed_.push_back(relayed);
            peerPorts_.push_back(request.remote_port);
            script = script_;
        }
        const Answer answer = script ? script(relayed) : Answer{404, "", {}};
        std::this_thread::sleep_for(answer.delay);
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The library drops a stop that comes before its accept loop runs: a test that ends at once
    // would wait for the join forever.
    while (!server_->is_running()) {
        std::this_thread::yield();
    }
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

std::vector<int> FakeProductServer::peerPorts() const {
    std::lock_guard lock(mutex_);
    return peerPorts_;
}

}  // namespace agenttest
