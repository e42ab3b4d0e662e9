// The processes of the machine as /proc lists them: finding them by program, stopping them, and
// reading their state.
#include "Process.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include <poll.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include "UniqueFd.h"

namespace platform::process {
namespace {

namespace fs = std::filesystem;

// How long a process may take to vanish after SIGKILL (it may be finishing an uninterruptible
// wait) before stop() reports that it could not end it.
constexpr std::chrono::milliseconds KillWait{2000};

// The link of a program file replaced or removed on disk ends in this; it is still the same
// program path.
constexpr std::string_view DeletedSuffix = " (deleted)";

std::optional<fs::path> readExeLink(const fs::path& link) {
    std::error_code failure;
    std::string target = fs::read_symlink(link, failure).string();
    if (failure) {
        return std::nullopt;
    }
    if (target.ends_with(DeletedSuffix)) {
        target.resize(target.size() - DeletedSuffix.size());
    }
    return fs::path(target);
}

// The first number after "<field>:" in /proc/<pid>/status ("Uid:" starts with the real uid).
std::optional<long> statusNumber(const fs::path& statusFile, std::string_view field) {
    std::ifstream status(statusFile);
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') {
            continue;
        }
        const auto first = line.find_first_not_of(" \t", field.size() + 1);
        if (first == std::string::npos) {
            return std::nullopt;
        }
        long number = 0;
        const auto [end, error] =
            std::from_chars(line.data() + first, line.data() + line.size(), number);
        if (error != std::errc()) {
            return std::nullopt;
        }
        return number;
    }
    return std::nullopt;
}

fs::path procEntry(pid_t pid, std::string_view name) {
    return fs::path("/proc") / std::to_string(pid) / name;
}

bool belongsTo(pid_t pid, uid_t owner) {
    const auto uid = statusNumber(procEntry(pid, "status"), "Uid");
    return uid && static_cast<uid_t>(*uid) == owner;
}

// Our own processes always; another user's only for root.
bool mayActFor(uid_t owner) {
    return owner == ::getuid() || ::geteuid() == 0;
}

std::optional<pid_t> pidOfEntry(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

fs::path comparablePath(const fs::path& exe) {
    std::error_code failure;
    fs::path resolved = fs::weakly_canonical(fs::absolute(exe, failure), failure);
    return failure ? exe.lexically_normal() : resolved;
}

// The first line of a small /proc file, up to the first zero byte or line end.
std::string firstField(const fs::path& file, char end) {
    std::ifstream in(file, std::ios::binary);
    std::string field;
    std::getline(in, field, end);
    return field;
}

// For a process whose program link we may not read: started by the full path wanted (its first
// argument) and named by the kernel after that file (the name is cut to 15 bytes).
bool startedAs(pid_t pid, const fs::path& wanted) {
    constexpr std::size_t CommLength = 15;
    if (firstField(procEntry(pid, "comm"), '\n') !=
        wanted.filename().string().substr(0, CommLength)) {
        return false;
    }
    const fs::path first(firstField(procEntry(pid, "cmdline"), '\0'));
    return first.is_absolute() && comparablePath(first) == wanted;
}

// Waits until the process behind pidfd has ended, then reaps it when it is our own child.
bool waitForExit(int pidfd, pid_t pid, std::chrono::milliseconds wait) {
    pollfd watch{pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return false;
    }
    ::waitpid(pid, nullptr, WNOHANG);
    return true;
}

}  // namespace

fs::path ownExecutable() {
    return readExeLink("/proc/self/exe").value_or(fs::path());
}

std::vector<pid_t> findByExecutable(const fs::path& exe) {
    return findByExecutable(exe, ::getuid());
}

std::vector<pid_t> findByExecutable(const fs::path& exe, uid_t owner) {
    if (!mayActFor(owner)) {
        return {};
    }
    const fs::path wanted = comparablePath(exe);
    std::vector<pid_t> found;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator("/proc", failure)) {
        // The link first: it rules out nearly every process without reading its status.
        const auto pid = pidOfEntry(entry);
        if (pid && readExeLink(entry.path() / "exe") == wanted && belongsTo(*pid, owner)) {
            found.push_back(*pid);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<pid_t> findByExecutableOfAnyUser(const fs::path& exe) {
    const fs::path wanted = comparablePath(exe);
    std::vector<pid_t> found;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator("/proc", failure)) {
        const auto pid = pidOfEntry(entry);
        if (!pid) {
            continue;
        }
        const auto program = readExeLink(entry.path() / "exe");
        if (program ? *program == wanted : startedAs(*pid, wanted)) {
            found.push_back(*pid);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

StopResult stop(pid_t pid, std::chrono::milliseconds wait) {
    return stop(pid, wait, ::getuid());
}

StopResult stop(pid_t pid, std::chrono::milliseconds wait, uid_t owner) {
    if (pid <= 0) {
        return StopResult::NotRunning;
    }
    if (pid == ::getpid()) {
        return StopResult::Failed;
    }
    // A pidfd pins the process: a pid reused after its end is never signalled by mistake.
    UniqueFd pidfd(::pidfd_open(pid, 0));
    if (!pidfd) {
        return errno == ESRCH ? StopResult::NotRunning : StopResult::Failed;
    }
    if (waitForExit(pidfd.get(), pid, std::chrono::milliseconds(0))) {
        return StopResult::NotRunning;
    }
    if (!mayActFor(owner) || !belongsTo(pid, owner)) {
        return StopResult::Failed;
    }
    if (::pidfd_send_signal(pidfd.get(), SIGTERM, nullptr, 0) != 0) {
        return errno == ESRCH ? StopResult::NotRunning : StopResult::Failed;
    }
    if (waitForExit(pidfd.get(), pid, wait)) {
        return StopResult::Stopped;
    }
    if (::pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0) != 0) {
        if (errno == ESRCH) {
            waitForExit(pidfd.get(), pid, KillWait);
            return StopResult::Stopped;
        }
        return StopResult::Failed;
    }
    return waitForExit(pidfd.get(), pid, KillWait) ? StopResult::Killed : StopResult::Failed;
}

std::map<std::string, std::string> environmentOf(pid_t pid) {
    std::ifstream file(procEntry(pid, "environ"), std::ios::binary);
    std::map<std::string, std::string> variables;
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos) {
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
    }
    return variables;
}

std::optional<pid_t> nearestAncestorOwnedBy(uid_t uid) {
    pid_t pid = ::getppid();
    // pid 1 and the kernel's own (0) end the walk; the bound guards against a loop of reused pids.
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (belongsTo(pid, uid)) {
            return pid;
        }
        const auto parent = statusNumber(procEntry(pid, "status"), "PPid");
        if (!parent) {
            return std::nullopt;
        }
        pid = static_cast<pid_t>(*parent);
    }
    return std::nullopt;
}

bool isDebuggerAttached() {
    return statusNumber("/proc/self/status", "TracerPid").value_or(0) != 0;
}

}  // namespace platform::process
