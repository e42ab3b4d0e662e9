// Whose client the launcher starts: never root's.
#include <gtest/gtest.h>

#include "uLauncherClientAccount.h"

namespace {

constexpr auto Launcher = TClientAccountKind::Launcher;
constexpr auto User = TClientAccountKind::User;
constexpr auto Refused = TClientAccountKind::Refused;

// One row: the identity the launcher runs under and the account its client must get, with text
// that names the row when it fails.
struct Case {
    const char* what;
    // Effective uid, real uid, then the uid texts left by pkexec and by sudo.
    TLauncherIdentity identity;
    TClientAccount expected;
};

// An effective uid other than 0 settles it at once. For root the pkexec text is asked first, then
// the sudo text, then the real uid. A text that is present but zero or malformed refuses outright:
// pkexec "0" with sudo "1000" gives Refused, not 1000.
TEST(ClientAccount, RootActsOnlyForTheUserWhoAskedAndRefusesOtherwise) {
    const Case cases[] = {
        {"the user's own launcher", {1000, 1000, "", ""}, {Launcher, 1000}},
        {"a user's launcher ignores the variables", {1000, 1000, "0", "1001"}, {Launcher, 1000}},
        {"sudo", {0, 0, "", "1000"}, {User, 1000}},
        {"pkexec", {0, 0, "1001", ""}, {User, 1001}},
        {"pkexec is asked first", {0, 0, "1001", "1000"}, {User, 1001}},
        {"a set-user-id launcher", {0, 1002, "", ""}, {User, 1002}},
        {"sudo overrides the real user", {0, 1002, "", "1000"}, {User, 1000}},
        {"root with neither variable", {0, 0, "", ""}, {Refused, 0}},
        {"sudo run by root", {0, 0, "", "0"}, {Refused, 0}},
        {"pkexec run by root", {0, 0, "0", "1000"}, {Refused, 0}},
        {"a variable that is no number", {0, 0, "", "1000x"}, {Refused, 0}},
        {"a negative uid", {0, 0, "", "-5"}, {Refused, 0}},
        {"a uid beyond 32 bits", {0, 0, "", "99999999999"}, {Refused, 0}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(ClientAccountFor(row.identity), row.expected) << row.what;
    }
}

}  // namespace
