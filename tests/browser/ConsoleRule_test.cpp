#include "ConsoleRule.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleRule, LogsWithTheSourcesShortNameAndLogsOutOnAMissingFunction) {
    struct Case {
        const char* message;
        const char* source;
        const char* log;  // nullptr: ignored
        bool stopLogin;
    };
    const Case cases[] = {
        {"hello", "https://h/a/b/app.min.js", "Message app 7 : hello", false},
        {"hello", "https://h/a/app.js?v=1.2", "Message 1 7 : hello", false},
        {"x", "https://h/page?file=lib.v2.js", "Message lib 7 : x", false},
        {"x", "C:\\dir\\local.html", "Message local 7 : x", false},
        {"x", "", "Message  7 : x", false},
        {"Uncaught ReferenceError: pcFuncX is not defined", "https://h/main",
         "Message main 7 : Uncaught ReferenceError: pcFuncX is not defined", true},
        {"Uncaught ReferenceError: x", "https://h/main",
         "Message main 7 : Uncaught ReferenceError: x", false},
        {"Uncaught ReferenceError: old is not defined (deprecated)", "https://h/m", nullptr, false},
        {"this API is deprecated", "https://h/m", nullptr, false},
    };
    for (const Case& c : cases) {
        const TConsoleDecision decision = ApplyConsoleRule(c.message, c.source, 7);
        if (c.log) {
            EXPECT_EQ(decision.LogLine.value_or("<none>"), c.log) << c.message;
        } else {
            EXPECT_FALSE(decision.LogLine.has_value()) << c.message;
        }
        EXPECT_EQ(decision.StopLogin, c.stopLogin) << c.message;
    }
}

}  // namespace
