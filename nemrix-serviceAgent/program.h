#pragma once
// The running agent: a task that reports it is alive every minute and a task that serves the
// endpoint, until a stop request (SIGINT or SIGTERM) or the end of the server.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "agent_settings.h"
#include "server.h"

namespace agent {

struct Config {
    std::string Name;
    std::string DisplayName;
    std::string Description;
    int ServerPort = 0;
};

class program {
public:
    program(Config config, AgentSettings settings, bool interactive);

    // Start, wait, Stop. The exit code: 0 after a stop request, 1 when the server failed in a
    // terminal; under the service manager a failed server stops the service (code 0).
    int runUntilStopped();

private:
    void Start();
    void Stop();
    void check();
    void run();
    void stopOnServerEnd();
    void serviceLog(const std::string& line) const;
    void serviceLogError(const std::string& line) const;

    Config config_;
    bool interactive_;
    AgentServer server_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool exitClosed_ = false;
    bool stopAsked_ = false;
    bool serverFailed_ = false;
    std::thread checkTask_;
    std::thread runTask_;
};

}  // namespace agent
