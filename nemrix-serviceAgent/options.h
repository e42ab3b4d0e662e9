#pragma once
// The agent's command line: "-service <action>" and "-port <number>", also written "-name=value"
// or with two dashes.

#include <optional>
#include <string>
#include <vector>

namespace agent {

struct Options {
    std::string service;  // "" or the control action
    int port = 57880;
};

struct ParsedOptions {
    std::optional<Options> options;  // absent: print usage, exit with exitCode
    std::string message;             // what was wrong, "" for an asked-for help
    int exitCode = 0;
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

std::string usageText(const std::string& programName);

}  // namespace agent
