#pragma once
// Processes: list by program file, polite stop of the current user's; the one starter of programs.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace platform::process {

std::filesystem::path ownExecutable();
pid_t ownPid();
// The kernel's id of the calling thread.
pid_t ownThreadId();

// Processes of the current user whose program file is exe, in ascending pid order.
std::vector<pid_t> findByExecutable(const std::filesystem::path& exe);
// The same for the processes of owner (those of another user are found only by root).
std::vector<pid_t> findByExecutable(const std::filesystem::path& exe, uid_t owner);
// The processes of every user running exe (a system service among them). Where the program link
// of another user's process may not be read (only root may), the process counts when it was
// started by exe's full path and the kernel names it after exe's file; any user could start a
// program so named, so use this for what a process reports, never to trust it.
std::vector<pid_t> findByExecutableOfAnyUser(const std::filesystem::path& exe);

enum class StopResult { NotRunning, Stopped, Killed, Failed };
// SIGTERM (the polite "close your windows"), wait up to `wait`, then SIGKILL; refuses
// processes of other users and the calling process itself (Failed). Failed also when the
// process outlives SIGKILL for a while; never Stopped or Killed while it still runs.
StopResult stop(pid_t pid, std::chrono::milliseconds wait);
// The same for a process of owner; only root stops a process of another user.
StopResult stop(pid_t pid, std::chrono::milliseconds wait, uid_t owner);

// The nearest process above the calling one (its parent, the parent's parent, ...) that runs
// as uid: the session a program started through sudo or pkexec came from.
std::optional<pid_t> nearestAncestorOwnedBy(uid_t uid);

// Who a started program runs as; switching to another user needs root.
struct RunAsUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // the supplementary groups
};

// How start() runs a program. The defaults suit a program that must not share anything of its
// starter but its environment.
struct StartOptions {
    StartOptions(std::filesystem::path program, std::vector<std::string> args = {},
                 std::filesystem::path workDir = {})
        : program(std::move(program)), args(std::move(args)), workDir(std::move(workDir)) {}

    std::filesystem::path program;   // a path; $PATH is not searched
    std::vector<std::string> args;   // after argv[0] = program as given, each one argument
    std::filesystem::path workDir;   // empty: the starter's
    std::optional<RunAsUser> runAs;  // none: the starter's user
    std::optional<std::vector<std::string>> environment;  // the whole of it, NAME=value
    bool stdinFromDevNull = true;
    bool closeInheritedFds = true;    // every descriptor above stderr
    bool resetSignalHandlers = true;  // default dispositions and an empty signal mask
    // Files for the standard streams, opened by the new process (output files created or
    // emptied). Empty: stdin as stdinFromDevNull says, stdout and stderr the starter's.
    std::filesystem::path stdinFile, stdoutFile, stderrFile;
    // Descriptors of the starter (a pipe end, a terminal) the program gets as its stdin and
    // stdout, in place of the files; -1: none. The starter keeps and closes its own.
    int stdinFd = -1, stdoutFd = -1;
    // startChild() only: the signal the program gets when the thread that started it ends, so
    // that a starter that dies without cleaning up takes the program along; 0: none.
    int endSignal = 0;
};

// Starts the program detached in its own session (it is never our child), never through a
// shell. std::nullopt with error set (what failed, on which file, and why) when it could not
// be run.
std::optional<pid_t> start(const StartOptions& options, std::string* error = nullptr);

struct RunResult {
    int exitCode = 0;    // -1 when a signal ended the program
    std::string output;  // its standard output
};

// Runs the program as start() does, but waits up to limit for its end and collects its standard
// output (the first MiB). It does not copy the caller's address space, so that it is cheap from
// a thread beside the GUI; it cannot switch users (runAs fails). std::nullopt with error set
// when it could not be run or did not end in time (it is killed then).
std::optional<RunResult> run(const StartOptions& options, std::chrono::milliseconds limit,
                             std::string* error = nullptr);

// A program started as our own child, for a caller that follows it to its end and wants its
// exit code (tests and their helpers). A program still running when the handle goes is killed;
// either way it is reaped.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    bool running() { return !wait(std::chrono::milliseconds(0)); }
    // Its exit code (-1 when a signal ended it) once it has ended, waiting up to limit;
    // std::nullopt while it still runs.
    std::optional<int> wait(std::chrono::milliseconds limit);
    void terminate();  // SIGTERM: the polite request to end
    void kill();

private:
    pid_t pid_;
    std::optional<int> exitCode_;
};

// Starts the program as start() does, but as our child (see Child).
std::optional<Child> startChild(const StartOptions& options, std::string* error = nullptr);

// The environment of a process of ours (any process for root), NAME to value; empty when it
// cannot be read.
std::map<std::string, std::string> environmentOf(pid_t pid);

bool isDebuggerAttached();

}  // namespace platform::process
