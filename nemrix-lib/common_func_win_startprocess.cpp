#include "common_func_win_startprocess.h"

#include <array>
#include <map>

#include "FileIo.h"
#include "PrivateFile.h"
#include "Process.h"
#include "UserAccount.h"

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

// The caller's session variables, completed from the account where the caller has none.
std::vector<std::string> sessionEnvironment(const platform::user::UserAccount& account,
                                            pid_t callerPid) {
    const auto callerVariables = platform::process::environmentOf(callerPid);
    std::map<std::string, std::string> variables;
    for (const char* name : kSessionVariables) {
        if (auto value = callerVariables.find(name); value != callerVariables.end()) {
            variables[name] = value->second;
        }
    }
    variables.try_emplace("HOME", account.home.string());
    variables.try_emplace("PATH", kDefaultPath);
    variables["USER"] = account.name;
    variables["LOGNAME"] = account.name;
    variables["SHELL"] = account.shell;
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) {
        environment.push_back(name + "=" + value);
    }
    return environment;
}

}  // namespace

Error CommonFuncWinStartProcessAsCurrentUser(const ProgramStart& start,
                                             const LoopbackConnection& caller) {
    std::string ownerError;
    const auto owner = platform::peer::findConnectionOwner(caller, ownerError);
    if (!owner) {
        return "find the calling user: " + ownerError;
    }
    if (owner->uid == 0) {
        return std::string("the calling user is root; the client is never started as root");
    }
    const uid_t ownUid = platform::user::effectiveUid();
    if (ownUid != 0 && ownUid != owner->uid) {
        return "the agent runs as uid " + std::to_string(ownUid) +
               " and cannot start a program for uid " + std::to_string(owner->uid);
    }
    const auto account = platform::user::accountOf(owner->uid);
    if (!account) {
        return "create environment details for process: no account for uid " +
               std::to_string(owner->uid);
    }
    platform::process::StartOptions options{start.program, start.arguments, start.workDir};
    options.environment = sessionEnvironment(*account, owner->pid);
    if (ownUid == 0) {
        options.runAs = platform::process::RunAsUser{account->uid, account->gid, account->groups};
    }
    std::filesystem::path handOverFile;
    if (start.privateHandOver) {
        try {
            // The folder is the account's own, never one the caller's environment names.
            handOverFile = platform::files::writePrivateFile("login-", *start.privateHandOver,
                                                             account->uid, account->gid);
        } catch (const platform::files::FileError& error) {
            return std::string("hand over the private file: ") + error.what();
        }
        options.args.push_back(handOverFile.string());
    }
    std::string failure;
    if (!platform::process::start(options, &failure)) {
        if (!handOverFile.empty()) {
            std::error_code ignored;
            std::filesystem::remove(handOverFile, ignored);
        }
        return "create process as user: " + failure;
    }
    return std::nullopt;
}

}  // namespace nemrixlib
