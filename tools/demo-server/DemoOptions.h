#pragma once
// The demo server's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace demoserver {

struct DemoOptions {
    int port = 7880;  // 0: a free port, announced on stdout
    std::filesystem::path dataFolder;
    bool maintenance = false;
    std::string maintenanceComment;
    std::filesystem::path agentKeysFile;  // KeyHead= / KeyTail= lines, as in the agent's agent.conf
    std::filesystem::path updateFolder;   // empty: the data folder's "update"
    std::filesystem::path updateKeyFolder;  // empty: a new temporary folder
    std::string brokenArchive;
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
