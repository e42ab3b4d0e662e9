#pragma once
// The demo server as a real process on a free loopback port, for any test that needs the
// product's server: started in the constructor (it waits until the server announces its port),
// stopped in the destructor.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"

namespace demoservertest {

// The demo user of the server's data folder.
inline constexpr const char* demoCompanyCode = "DEMO";
inline constexpr const char* demoUserId = "demo";
inline constexpr const char* demoPassword = "demo1234";

class DemoServerProcess {
public:
    // Start it from a thread that outlives it: the server ends with that thread.
    // arguments: more options of the server ("--maintenance", "--data", <folder> ...).
    // Throws std::runtime_error with the server's error output when it does not come up
    // within 20 s. runAs: another local user's server (the starter must be root; the data
    // folder must be readable by that user).
    explicit DemoServerProcess(const std::vector<std::string>& arguments = {},
                               std::optional<platform::process::RunAsUser> runAs = {});
    ~DemoServerProcess();
    DemoServerProcess(const DemoServerProcess&) = delete;
    DemoServerProcess& operator=(const DemoServerProcess&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;         // "http://127.0.0.1:<port>"
    std::string serviceInfoUrl() const;  // the service-information file's address
    std::string nemrixRootUrl() const;   // the web application's root, with a closing "/"

    // SIGTERM and wait; the exit code, or -1 when it had to be killed. A test that needs the
    // server changed on the same port starts a new one with {"--port", <port>, ...}.
    int stop();
    // Its error output: problems, and one line per request ("demo server: GET /path 200").
    std::string errorOutput() const;
    // How many log-in posts have reached the server, answered or not.
    int loginPosts() const;

    // The server program and its own data folder, for tests that run it themselves.
    static std::filesystem::path program();
    static std::filesystem::path defaultDataFolder();
    // The account "nobody", for a server of another user.
    static platform::process::RunAsUser nobody();

private:
    std::filesystem::path folder_;
    std::optional<platform::process::Child> child_;
    int port_ = 0;
};

}  // namespace demoservertest
