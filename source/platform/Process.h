#pragma once
// Processes of the current user: list by program file, polite stop, start with an argument vector.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::process {

std::filesystem::path ownExecutable();
pid_t ownPid();

// Processes of the current user whose program file is exe, in ascending pid order.
std::vector<pid_t> findByExecutable(const std::filesystem::path& exe);

enum class StopResult { NotRunning, Stopped, Killed, Failed };
// SIGTERM (the polite "close your windows"), wait up to `wait`, then SIGKILL; refuses
// processes of other users and the calling process itself (Failed). Failed also when the
// process outlives SIGKILL for a while; never Stopped or Killed while it still runs.
StopResult stop(pid_t pid, std::chrono::milliseconds wait);

// Starts the program file (a path, no search of $PATH) detached in its own session, with
// argv[0] = program as given, then args; never through a shell. std::nullopt with error set
// (what failed, on which file, and why) when it could not be run.
std::optional<pid_t> start(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& workDir = {}, std::string* error = nullptr);

bool isDebuggerAttached();

}  // namespace platform::process
