#pragma once
// The demo server's command line.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace demoserver {

// How the log-in post is answered, for trials of the client's failure handling.
enum class LoginAnswer {
    Normal,
    ServerError,  // HTTP 500
    Close,        // the connection ends after the headers, before any reply text
    Silent,       // no answer until the server stops
    NotJson,      // HTTP 200 with a text that is not JSON
};

// Answers that make the server misbehave on purpose (tests only).
struct TrialAnswers {
    std::chrono::milliseconds versionDelay{0};  // the version request waits this long
    LoginAnswer loginAnswer = LoginAnswer::Normal;
};

struct DemoOptions {
    int port = 7880;  // 0: a free port, announced on stdout
    std::filesystem::path dataFolder;
    bool maintenance = false;
    std::string maintenanceComment;
    bool announceUpdate = false;          // announce a build newer than the data folder's
    std::filesystem::path agentKeysFile;  // KeyHead= / KeyTail= lines, as in the agent's agent.conf
    std::filesystem::path updateFolder;   // empty: the data folder's "update"
    std::filesystem::path updateKeyFolder;  // empty: a new temporary folder
    std::string brokenArchive;
    TrialAnswers trials;
};

// The line that names the public half of this run's update key.
std::string updateKeyLine(const std::filesystem::path& publicKeyFile);

struct ParsedOptions {
    std::optional<DemoOptions> options;  // empty: print message (and the usage) and end
    std::string message;
    int exitCode = 0;
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments,
                           const std::filesystem::path& defaultDataFolder);
std::string usageText();

// The one line that announces the bound address, for scripts and tests to parse.
std::string listeningLine(int port);

}  // namespace demoserver
