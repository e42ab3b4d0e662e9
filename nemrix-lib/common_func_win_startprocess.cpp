#include "common_func_win_startprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace nemrixlib {
namespace {

// What a program on the user's desktop needs of the session it runs in.
constexpr std::array kSessionVariables = {"DISPLAY",
                                          "WAYLAND_DISPLAY",
                                          "XAUTHORITY",
                                          "XDG_RUNTIME_DIR",
                                          "XDG_SESSION_ID",
                                          "XDG_SESSION_TYPE",
                                          "XDG_CURRENT_DESKTOP",
                                          "XDG_SESSION_DESKTOP",
                                          "XDG_CONFIG_HOME",
                                          "XDG_DATA_HOME",
                                          "XDG_CACHE_HOME",
                                          "XDG_STATE_HOME",
                                          "XDG_CONFIG_DIRS",
                                          "XDG_DATA_DIRS",
                                          "DBUS_SESSION_BUS_ADDRESS",
                                          "HOME",
                                          "PATH",
                                          "LANG",
                                          "LANGUAGE",
                                          "LC_ALL",
                                          "TZ"};

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

struct UserSession {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::vector<std::string> environment;  // NAME=value
};

std::map<std::string, std::string> processEnvironment(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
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

Result<UserSession> sessionOf(const ConnectionOwner& owner) {
    using R = Result<UserSession>;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(owner.uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return R::failure("no account for uid " + std::to_string(owner.uid));
    }
    UserSession session{owner.uid, entry.pw_gid, {}, {}};
    int groupCount = 64;
    session.groups.resize(static_cast<std::size_t>(groupCount));
    if (getgrouplist(entry.pw_name, entry.pw_gid, session.groups.data(), &groupCount) < 0) {
        session.groups.resize(static_cast<std::size_t>(groupCount));
        getgrouplist(entry.pw_name, entry.pw_gid, session.groups.data(), &groupCount);
    }
    session.groups.resize(static_cast<std::size_t>(groupCount));

    const auto callerVariables = processEnvironment(owner.pid);
    std::map<std::string, std::string> variables;
    for (const char* name : kSessionVariables) {
        if (auto value = callerVariables.find(name); value != callerVariables.end()) {
            variables[name] = value->second;
        }
    }
    variables.try_emplace("HOME", entry.pw_dir);
    variables.try_emplace("PATH", kDefaultPath);
    variables["USER"] = entry.pw_name;
    variables["LOGNAME"] = entry.pw_name;
    variables["SHELL"] = entry.pw_shell;
    for (const auto& [name, value] : variables) {
        session.environment.push_back(name + "=" + value);
    }
    return R::success(std::move(session));
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reports the failing step and errno through the close-on-exec pipe.
[[noreturn]] void failStart(int reportFd, int step) {
    const int report[2] = {step, errno};
    (void)!::write(reportFd, report, sizeof report);
    _exit(127);
}

// Child side after fork: only async-signal-safe calls.
[[noreturn]] void becomeProgram(int reportFd, const UserSession& session, bool switchUser,
                                const char* program, const char* workDir, char* const* argv,
                                char* const* envp) {
    const pid_t programPid = ::fork();
    if (programPid < 0) {
        failStart(reportFd, 4);
    }
    if (programPid > 0) {
        _exit(0);  // the middle process ends at once so the program is nobody's child
    }
    ::setsid();
    if (switchUser && (::setgroups(session.groups.size(), session.groups.data()) != 0 ||
                       ::setgid(session.gid) != 0 || ::setuid(session.uid) != 0)) {
        failStart(reportFd, 1);
    }
    if (workDir[0] != '\0' && ::chdir(workDir) != 0) {
        failStart(reportFd, 2);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
    }
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // the agent's sockets and files stay behind
    ::execve(program, argv, envp);
    failStart(reportFd, 3);
}

Error spawnDetached(const ProgramStart& start, const UserSession& session, bool switchUser) {
    std::vector<std::string> argvTexts{start.program.string()};
    argvTexts.insert(argvTexts.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> envTexts = session.environment;
    auto argv = pointersTo(argvTexts);
    auto envp = pointersTo(envTexts);
    const std::string program = start.program.string();
    const std::string workDir = start.workDir.string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return std::string("create report pipe: ") + std::strerror(errno);
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (middle == 0) {
        ::close(report[0]);
        becomeProgram(report[1], session, switchUser, program.c_str(), workDir.c_str(), argv.data(),
                      envp.data());
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int failure[2] = {0, 0};
    ssize_t got = 0;
    while ((got = ::read(report[0], failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        static constexpr std::array<const char*, 5> kSteps = {
            "", "switch to the user", "enter the working folder", "exec", "fork"};
        return std::string(kSteps[static_cast<std::size_t>(failure[0]) % kSteps.size()]) + " " +
               program + ": " + std::strerror(failure[1]);
    }
    return std::nullopt;
}

}  // namespace

Error CommonFuncWinStartProcessAsCurrentUser(const ProgramStart& start,
                                             const LoopbackConnection& caller) {
    const auto owner = CommonFuncFindConnectionOwner(caller);
    if (!owner.ok()) {
        return "find the calling user: " + *owner.error;
    }
    if (owner.value.uid == 0) {
        return std::string("the calling user is root; the client is never started as root");
    }
    const uid_t ownUid = ::geteuid();
    if (ownUid != 0 && ownUid != owner.value.uid) {
        return "the agent runs as uid " + std::to_string(ownUid) +
               " and cannot start a program for uid " + std::to_string(owner.value.uid);
    }
    const auto session = sessionOf(owner.value);
    if (!session.ok()) {
        return "create environment details for process: " + *session.error;
    }
    if (auto error = spawnDetached(start, session.value, ownUid == 0)) {
        return "create process as user: " + *error;
    }
    return std::nullopt;
}

}  // namespace nemrixlib
