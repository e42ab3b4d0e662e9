// The environment of a program started for a user: the session's variables, never the starter's.
#include <gtest/gtest.h>

#include <algorithm>

#include "UserAccount.h"

namespace {

using platform::user::sessionEnvironment;
using platform::user::UserAccount;

// The tests expect the last three strings back as USER and LOGNAME, HOME and SHELL. They differ
// from the starter's values, so a mix-up shows.
const UserAccount Account{1000, 1000, {1000}, "ana", "/home/ana", "/bin/bash"};

// Compares the whole NAME=value entry, so a right name with a wrong value does not count.
bool Has(const std::vector<std::string>& environment, const std::string& entry) {
    return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

// Looks for the name with any value, which is what proving absence needs. The added "=" keeps a
// longer name with the same beginning from matching.
bool Names(const std::vector<std::string>& environment, const std::string& name) {
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& entry) { return entry.starts_with(name + "="); });
}

TEST(SessionEnvironment, TheSessionReplacesTheStartersSessionAndTheAccountNamesTheUser) {
    // The entries stand for different rules: HOME and USER give way to the account, DISPLAY and
    // XDG_RUNTIME_DIR to the session, and the last one passes through.
    const std::map<std::string, std::string> starter{{"HOME", "/root"},
                                                     {"XDG_RUNTIME_DIR", "/run/user/0"},
                                                     {"DISPLAY", ":9"},
                                                     {"USER", "root"},
                                                     {"NEMRIX_HKCU_PATH", "/x/HKCU.db"}};
    const std::map<std::string, std::string> session{
        {"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"EDITOR", "vi"}};

    const auto started = sessionEnvironment(Account, starter, session);
    EXPECT_TRUE(Has(started, "DISPLAY=:0"));
    EXPECT_TRUE(Has(started, "XDG_RUNTIME_DIR=/run/user/1000"));
    EXPECT_TRUE(Has(started, "HOME=/home/ana")) << "the account's home where the session has none";
    EXPECT_TRUE(Has(started, "USER=ana"));
    EXPECT_TRUE(Has(started, "LOGNAME=ana"));
    EXPECT_TRUE(Has(started, "SHELL=/bin/bash"));
    // Neither map nor the account holds a PATH, so this value comes from sessionEnvironment
    // itself.
    EXPECT_TRUE(Has(started, "PATH=/usr/local/bin:/usr/bin:/bin"));
    EXPECT_TRUE(Has(started, "NEMRIX_HKCU_PATH=/x/HKCU.db")) << "the starter's own settings stay";
    EXPECT_FALSE(Names(started, "EDITOR")) << "only the session's desktop variables are taken";

    // No session found: none of the starter's session variables reaches the user's program.
    const auto alone = sessionEnvironment(Account, starter, {});
    // The starter has DISPLAY set to :9, so a fallback to its value would be caught here.
    EXPECT_FALSE(Names(alone, "DISPLAY"));
    EXPECT_FALSE(Names(alone, "XDG_RUNTIME_DIR"));
    EXPECT_TRUE(Has(alone, "HOME=/home/ana"));
}

}  // namespace
