#pragma once
// Running the real agent binary for a test: its own ProgramData and hive, a free loopback port,
// bounded waits for start and exit.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackPort.h"
#include "Process.h"

namespace agenttest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

using testsupport::freeLoopbackPort;
// Polls (about 30 s at most) until 127.0.0.1:port accepts or, with accepting false, refuses.
bool loopbackPortBecomes(int port, bool accepting);
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);

class AgentProcess {
public:
    // Environment: the test's own plus PROGRAMDATA and NEMRIX_HKLM_PATH, without INVOCATION_ID
    // (the service manager's marker), then moreEnvironment ("NAME=value"). program: a copy of
    // the agent, where a test needs a program file of its own. Throws std::runtime_error when it
    // cannot be started.
    AgentProcess(const std::filesystem::path& programData, const std::filesystem::path& hklm,
                 const std::vector<std::string>& arguments,
                 const std::filesystem::path& program = NEMRIX_AGENT_EXE,
                 const std::vector<std::string>& moreEnvironment = {});
    ~AgentProcess();
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    // Polls until this process listens on 127.0.0.1:port (not merely someone: another test's
    // server may have taken the port first), or the process ended, or about 30 s passed.
    bool waitUntilServing(int port);
    // Polls (30 s at most) until the process holds SIGINT and SIGTERM for its own handling,
    // the earliest moment a stop signal no longer kills it outright.
    bool waitUntilStopSignalsHeld();
    void sendSignal(int signal);
    // Exit code; -1 when it did not end within about 30 s (it is then killed) or died by signal.
    int waitForExit();
    std::string stderrText() const;
    std::filesystem::path logFile() const;
    // The log of a running agent once its log thread has caught up: read when it has stopped
    // growing for a quarter of a second (about 20 s at most).
    std::string settledLog() const;

private:
    std::filesystem::path programData_;
    std::filesystem::path stderrFile_;
    std::optional<platform::process::Child> child_;  // killed and reaped when it goes
};

}  // namespace agenttest
