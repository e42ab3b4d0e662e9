/*
 * Feeds console messages to ApplyConsoleRule and checks both parts of its decision: the optional
 * log line and whether the login is stopped. The first test keeps the application's page and
 * varies message and source; the second keeps one message that can log out and varies page and
 * source. No browser is needed, since page and origins are passed as values.
 */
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
    // In these rows the short name starts after the last "/", "\" or "=" and ends at the next dot:
    // "app.min.js" gives app, while "app.js?v=1.2" gives 1. An empty source leaves the name empty,
    // hence the two spaces. A deprecation notice is dropped even when it also reports a missing
    // function.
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
        const TConsoleDecision decision =
            ApplyConsoleRule(c.message, c.source, 7, QUrl("https://h/pc/main"), {"https://h:443"});
        if (c.log) {
            EXPECT_EQ(decision.LogLine.value_or("<none>"), c.log) << c.message;
        } else {
            EXPECT_FALSE(decision.LogLine.has_value()) << c.message;
        }
        EXPECT_EQ(decision.StopLogin, c.stopLogin) << c.message;
    }
}

TEST(ConsoleRule, OnlyTheApplicationsOwnScriptInTheMainBrowserLogsOut) {
    const QString missing = "Uncaught ReferenceError: pcFuncX is not defined";
    const QStringList app{"https://h:443"};
    struct Case {
        const char* name;
        const char* mainPage;  // empty: not the main browser's
        const char* source;
        bool stopLogin;
    };
    // Page and source must both belong to the application; the last two rows each break just one
    // of these.
    const Case cases[] = {
        {"the application", "https://h/pc/main", "https://h/js/app.js", true},
        {"a popup's page", "", "https://h/js/app.js", false},
        {"a foreign top page", "https://evil.test/", "https://evil.test/x.js", false},
        {"a foreign frame in the application", "https://h/pc/main", "https://evil.test/x.js",
         false},
        {"the application's script in a foreign page", "https://evil.test/", "https://h/js/app.js",
         false},
    };
    for (const Case& c : cases) {
        const TConsoleDecision decision =
            ApplyConsoleRule(missing, c.source, 1, QUrl(c.mainPage), app);
        EXPECT_EQ(decision.StopLogin, c.stopLogin) << c.name;
        // A foreign source changes only the logout, so the message is still logged in each row.
        EXPECT_TRUE(decision.LogLine.has_value()) << c.name;
    }
}

}  // namespace
