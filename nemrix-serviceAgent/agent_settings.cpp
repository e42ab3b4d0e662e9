/*
 * Finds the agent's folder and turns its line-based configuration into an AgentSettings. Reading
 * starts from the defaults and overwrites a setting when its value passes its check, so a problem
 * is logged and the caller still gets a usable object. The two key texts are collected separately
 * and stored together at the end, once both have the right length.
 */
#include "agent_settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "common_log.h"

namespace agent {
namespace {

constexpr std::size_t kHeadLength = 21;
constexpr std::size_t kTailLength = 2;

void logProblem(const std::filesystem::path& file, const std::string& problem) {
    nemrixlib::CommonLogPrintln({"[ERROR] Config : " + file.string() + " : " + problem});
}

std::optional<std::chrono::seconds> parseSeconds(const std::string& text) {
    long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "30s" stops before the end, "0" is not positive and an
    // overflowing number sets ec, so each gives nullopt.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(value);
}

}  // namespace

std::filesystem::path agentFolder() {
    const char* programData = std::getenv("PROGRAMDATA");
    const std::filesystem::path base =
        programData && *programData ? std::filesystem::path(programData) : "/var/lib";
    return base / kServiceName;
}

AgentSettings readAgentSettings(const std::filesystem::path& file) {
    AgentSettings settings;
    std::ifstream input(file);
    if (!input) {
        logProblem(file, "cannot be read; work requests are refused until it is set up");
        return settings;
    }
    std::optional<std::string> head;
    std::optional<std::string> tail;
    std::string line;
    while (std::getline(input, line)) {
        // getline leaves the carriage return of a CRLF line, which would make a key text one
        // character too long.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The first "=" splits the line, so a value may contain more of them. Spaces are kept:
        // "KeyHead =x" has the name "KeyHead " and matches nothing.
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "KeyHead") {
            head = value;
        } else if (name == "KeyTail") {
            tail = value;
        } else if (name == "RelayTimeoutSec") {
            if (auto seconds = parseSeconds(value)) {
                settings.relayTimeout = *seconds;
            } else {
                logProblem(file, "RelayTimeoutSec is not a positive number of seconds");
            }
        }
    }
    if (!head || head->size() != kHeadLength || !tail || tail->size() != kTailLength) {
        logProblem(file, "KeyHead must hold 21 characters and KeyTail 2");
        return settings;
    }
    settings.keyTexts = KeyTexts{*head, *tail};
    return settings;
}

}  // namespace agent
