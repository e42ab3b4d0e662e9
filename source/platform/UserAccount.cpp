#include "UserAccount.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform::user {
namespace {

constexpr std::size_t AccountBufferSize = 16384;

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
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

}  // namespace

std::optional<UserAccount> accountOf(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(AccountBufferSize);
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

uid_t realUid() {
    return ::getuid();
}

uid_t effectiveUid() {
    return ::geteuid();
}

}  // namespace platform::user
