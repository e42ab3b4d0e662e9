/*
 * Looks up an account with its groups and builds the environment of a program started for it.
 * sessionEnvironment merges three sources in a fixed order: the base variables, then the session's
 * values for the names in SessionVariables, then the account's. The order decides which value
 * wins, so the steps cannot be swapped.
 */
#include "UserAccount.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <array>

namespace platform::user {
namespace {

constexpr std::size_t AccountBufferSize = 16384;

// What a program on the user's desktop needs of the session it runs in.
constexpr std::array SessionVariables = {"DISPLAY",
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

constexpr const char* DefaultPath = "/usr/local/bin:/usr/bin:/bin";

// Tries with room for 64 groups first. For a user in 100, the first call fails and sets count to
// 100, and the second fills the enlarged list. If that fails too, as when groups were added in
// between, the primary group alone is returned.
std::vector<gid_t> groupsOf(const char* name, gid_t primary) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(name, primary, groups.data(), &count) < 0) {
        // count now holds the number needed.
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name, primary, groups.data(), &count) < 0) {
            return {primary};
        }
    }
    // Cuts the unused entries, which are zero and would otherwise read as group 0, root's.
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

}  // namespace

std::optional<UserAccount> accountOf(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    // The pointers in entry lead into this buffer, so it has to live until the strings are copied
    // into the result.
    std::vector<char> buffer(AccountBufferSize);
    // An unknown uid is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return UserAccount{uid,
                       entry.pw_gid,
                       groupsOf(entry.pw_name, entry.pw_gid),
                       entry.pw_name != nullptr ? entry.pw_name : "",
                       entry.pw_dir != nullptr ? entry.pw_dir : "",
                       entry.pw_shell != nullptr ? entry.pw_shell : ""};
}

std::vector<std::string> sessionEnvironment(const UserAccount& account,
                                            std::map<std::string, std::string> base,
                                            const std::map<std::string, std::string>& session) {
    for (const char* name : SessionVariables) {
        // Erased even when the session has no value: a starter's DISPLAY of ":0" must not reach a
        // program whose session has no display. Names outside the list keep their base value and
        // are not taken from session.
        base.erase(name);
        if (auto value = session.find(name); value != session.end()) {
            base[name] = value->second;
        }
    }
    // try_emplace fills only a gap. The loop has removed the starter's HOME and PATH by now, so a
    // value found here is the session's.
    base.try_emplace("HOME", account.home.string());
    base.try_emplace("PATH", DefaultPath);
    // Plain assignment, so these replace whatever base held.
    base["USER"] = account.name;
    base["LOGNAME"] = account.name;
    base["SHELL"] = account.shell;
    std::vector<std::string> environment;
    for (const auto& [name, value] : base) {
        environment.push_back(name + "=" + value);
    }
    return environment;
}

// In a set-user-ID program owned by root and started by user 1000, this gives 1000 and
// effectiveUid gives 0.
uid_t realUid() {
    return ::getuid();
}

uid_t effectiveUid() {
    return ::geteuid();
}

}  // namespace platform::user
