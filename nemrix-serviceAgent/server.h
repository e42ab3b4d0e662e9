#pragma once
// The agent's HTTP endpoint on the loopback addresses: POST /agent/work behind the local-host
// guard, then method override, recovery, CORS and gzip, in that order.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common_type.h"
#include "handler.h"

#include "LoopbackListener.h"
#include "http_connection.h"

namespace agent {

using WorkFunction = std::function<agentinfo::workReturnInfo(const WorkRequest&)>;

class AgentServer {
public:
    explicit AgentServer(WorkFunction work, HttpLimits limits = {});
    ~AgentServer();
    AgentServer(const AgentServer&) = delete;
    AgentServer& operator=(const AgentServer&) = delete;

    // Binds 127.0.0.1 and, where the machine has it, ::1. Port 0 picks a free port.
    nemrixlib::Error bind(int port);
    int port() const { return port_; }
    // Serves until stop(); an error when a listener ended by itself.
    nemrixlib::Error serve();
    // From any thread, at any time: a stop while bind() or serve() is still starting holds.
    void stop();

private:
    void route(const httplib::Request& request, httplib::Response& response) const;

    WorkFunction work_;
    HttpLimits limits_;
    std::atomic<bool> stopping_ = false;
    // Guards the list while bind() grows it and stop() (a signal's thread) walks it.
    std::mutex listenersMutex_;
    std::vector<std::unique_ptr<platform::LoopbackListener>> listeners_;
    int port_ = 0;
};

}  // namespace agent
