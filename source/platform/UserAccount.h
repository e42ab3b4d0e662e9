#pragma once
// The accounts of this machine and who the calling process runs as.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::user {

struct UserAccount {
    uid_t uid = 0;
    gid_t gid = 0;              // the primary group
    std::vector<gid_t> groups;  // every group of the user, the primary one included
    std::string name;
    std::filesystem::path home;
    std::string shell;
};

// The account of uid with its groups; std::nullopt when the machine knows no such user.
std::optional<UserAccount> accountOf(uid_t uid);

// The environment of a program started for account in a session: base (the starter's own
// variables, or none), with the session's display, bus, runtime-folder, XDG, locale, HOME and
// PATH variables taken from session alone (the variables of a process of that session), HOME and
// PATH completed from the account where the session has none, and USER, LOGNAME and SHELL the
// account's. NAME=value entries.
std::vector<std::string> sessionEnvironment(const UserAccount& account,
                                            std::map<std::string, std::string> base,
                                            const std::map<std::string, std::string>& session);

// The real and the effective user of the calling process.
uid_t realUid();
uid_t effectiveUid();

}  // namespace platform::user
