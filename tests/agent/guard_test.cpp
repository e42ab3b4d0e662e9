/*
 * Calls the guard's two functions directly with plain text, so no server runs. The table gives
 * localHostGuard a peer address, a host text and a method and compares the verdict. The second
 * test pins how hostWithoutPort cuts a host text, which explains some of the table's verdicts.
 */
#include <gtest/gtest.h>

#include "host_guard.h"

namespace {

using agent::GuardVerdict;

TEST(LocalHostGuard, DecidesByPeerHostAndMethod) {
    struct Case {
        const char* peer;
        const char* host;
        const char* method;
        GuardVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", "localhost:57880", "POST", GuardVerdict::Pass},
        {"127.0.0.1", "127.0.0.1:57880", "OPTIONS", GuardVerdict::Pass},
        {"127.8.9.10", "localhost", "POST", GuardVerdict::Pass},
        {"::1", "localhost:57880", "POST", GuardVerdict::Pass},
        {"::ffff:127.0.0.1", "127.0.0.1", "POST", GuardVerdict::Pass},
        {"::1", "[::1]:57880", "POST", GuardVerdict::NotAllowHost},
        {"127.0.0.1", "LOCALHOST", "POST", GuardVerdict::NotAllowHost},
        {"127.0.0.1", "", "POST", GuardVerdict::NotAllowHost},
        {"127.0.0.1", "evil.example", "POST", GuardVerdict::NotAllowHost},
        {"192.0.2.1", "127.0.0.1", "POST", GuardVerdict::NotAllowHost},
        {"::ffff:192.0.2.1", "localhost", "POST", GuardVerdict::NotAllowHost},
        {"192.0.2.1", "127.0.0.1", "GET", GuardVerdict::NotAllowHost},
        {"127.0.0.1", "localhost", "GET", GuardVerdict::NotAllowMethod},
        {"127.0.0.1", "localhost", "PUT", GuardVerdict::NotAllowMethod},
        {"127.0.0.1", "localhost", "post", GuardVerdict::NotAllowMethod},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(agent::localHostGuard(test.peer, test.host, test.method), test.verdict)
            << test.peer << " " << test.host << " " << test.method;
    }
}

TEST(LocalHostGuard, CutsThePortOnlyAfterTheSecondCharacter) {
    EXPECT_EQ(agent::hostWithoutPort("localhost:57880"), "localhost");
    // The first colon stands at index 1, so nothing is cut, and the table above refuses this host
    // even from peer ::1.
    EXPECT_EQ(agent::hostWithoutPort("[::1]:57880"), "[::1]:57880");
    EXPECT_EQ(agent::hostWithoutPort("a:1"), "a:1");
    EXPECT_EQ(agent::hostWithoutPort("ab:1"), "ab");
}

}  // namespace
