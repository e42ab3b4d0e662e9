#pragma once
// The stand-in product server: the service information, the version request, the log-in road,
// the demo web application, the update folder and the agent's relayed requests, on loopback.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "AgentSide.h"
#include "DemoOptions.h"
#include "LoginService.h"
#include "MessageChannel.h"
#include "ServiceInfo.h"
#include "UpdateFolder.h"

namespace p2prelay {
class P2PRelay;
}  // namespace p2prelay

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace demoserver {

struct DemoServerConfig {
    std::filesystem::path dataFolder;
    Announcement announcement;
    std::optional<AgentKeyTexts> agentKeys;
    std::filesystem::path updateFolder;     // empty: the data folder's "update"
    std::filesystem::path updateKeyFolder;  // where the update key of this run is made
    std::string brokenArchive;              // an archive served broken, for trials of failure
    TrialAnswers trials;                    // answers delayed or broken on purpose
};

// Holds a request's answer back until a time has passed or the server stops.
class StopLatch {
public:
    void waitFor(std::chrono::milliseconds limit);
    void release();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
};

class DemoServer {
public:
    // Throws std::runtime_error when the data folder's users cannot be read.
    explicit DemoServer(DemoServerConfig config);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port); the bound port, or std::nullopt.
    std::optional<int> bind(int port);
    // Serves until stop() (from another thread); stop() waits for serve() to have begun.
    void serve();
    void stop();

    static constexpr std::size_t maxBodyBytes = 64 * 1024;

    const UpdateFolder& updateFolder() const { return update_; }

private:
    void route();
    std::string serverRoot() const;
    void serveDataFile(const std::filesystem::path& folder, const std::string& relative,
                       httplib::Response& response) const;
    void serveServiceInformation(httplib::Response& response) const;
    void serveVersion(httplib::Response& response);
    void serveLogIn(const httplib::Request& request, httplib::Response& response);
    // The log-in post answered as the trial asks; false for a normal answer.
    bool serveTrialLogIn(httplib::Response& response);
    void serveMainPage(const httplib::Request& request, httplib::Response& response) const;
    void serveLogOut(const httplib::Request& request, httplib::Response& response);
    void serveUser(const httplib::Request& request, httplib::Response& response) const;
    void serveConfirmPassword(const httplib::Request& request, httplib::Response& response) const;
    void serveAgentRequest(const httplib::Request& request, httplib::Response& response);
    void serveUpdate(const std::string& relative, httplib::Response& response) const;

    DemoServerConfig config_;
    LoginService logins_;
    AgentSide agent_;
    MessageChannel channel_;
    UpdateFolder update_;
    // The transfer relay the service information names ("Plugin_P2PFileGW").
    std::unique_ptr<p2prelay::P2PRelay> relay_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::atomic<int> loginPosts_{0};
    StopLatch held_;
    std::atomic<bool> served_{false};
};

}  // namespace demoserver
