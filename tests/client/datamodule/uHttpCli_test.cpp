/*
 * Drives the HTTP client against small servers on this machine and checks what its callback
 * receives: error code, status, body and error text. The server handlers run on threads of their
 * own, while the client reports through the test thread's event loop, so the tests wait by running
 * that loop and guard what both sides touch. A reply with an error status still counts as a reply;
 * a failure without a usable one has status 0 and an error text. The later tests cover whose
 * server may be asked, what abort does to a running request, and which certificates https accepts.
 */
#include "uHttpCli.h"

#include "DemoServerProcess.h"
#include "TestHttpServer.h"
#include "UserAccount.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Runs the event loop until the callback has filled the result, since a plain sleep would keep the
// callback from running. On a timeout the returned copy is empty, which ASSERT_TRUE reads as
// false, so the outcome of qWaitFor itself can be dropped.
std::optional<THttpResult> WaitFor(std::optional<THttpResult>& result, int timeoutMs = 10000) {
    (void)QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
    return result;
}

TEST(HttpCli, RequestsCarryTheSharedSettingsAndAnErrorStatusIsAReply) {
    TestHttpServer server;
    std::mutex seenLock;
    httplib::Headers seen;
    std::string postBody, method;
    server.Routes().Get("/page", [&](const httplib::Request& request, httplib::Response& reply) {
        std::lock_guard lock(seenLock);
        seen = request.headers;
        method = request.method;
        // The 404 is deliberate: the client must still report httperrNone and pass on the status,
        // the reason phrase and the body.
        reply.status = 404;
        reply.set_content("<html>not here</html>", "text/html");
    });
    server.Routes().Post("/form", [&](const httplib::Request& request, httplib::Response& reply) {
        std::lock_guard lock(seenLock);
        seen = request.headers;
        postBody = request.body;
        method = request.method;
        reply.set_content("done", "text/plain");
    });
    server.Start();

    THttpCli client(QStringLiteral("HttpCliTest"), 5000);
    std::optional<THttpResult> got;
    client.Get(server.Url("/page"), [&](const THttpResult& result) { got = result; });
    ASSERT_TRUE(WaitFor(got));
    EXPECT_EQ(got->ErrorCode, httperrNone);
    EXPECT_EQ(got->StatusCode, 404);
    EXPECT_EQ(got->ReasonPhrase, "Not Found");
    EXPECT_EQ(got->Body, "<html>not here</html>");
    {
        // The lock has to be released at the end of this block. The /form handler takes the same
        // one, and holding it across the next request would stall that handler until the wait
        // below gives up.
        std::lock_guard lock(seenLock);
        EXPECT_EQ(method, "GET");
        EXPECT_NE(std::string(httplib::detail::get_header_value(seen, "User-Agent", 0, ""))
                      .find("Chrome/43.0.2357.124"),
                  std::string::npos);
        EXPECT_NE(std::string(httplib::detail::get_header_value(seen, "Accept", 0, ""))
                      .find("application/json, */*"),
                  std::string::npos);
        EXPECT_EQ(std::string(httplib::detail::get_header_value(seen, "Cache-Control", 0, "")),
                  "no-cache");
    }

    // Without the reset the next wait would end at once on the GET's result.
    got.reset();
    client.Post(server.Url("/form"), QByteArray(),
                [&](const THttpResult& result) { got = result; });
    ASSERT_TRUE(WaitFor(got));
    EXPECT_EQ(got->StatusCode, 200);
    std::lock_guard lock(seenLock);
    EXPECT_EQ(method, "POST");
    EXPECT_TRUE(postBody.empty());
    EXPECT_EQ(std::string(httplib::detail::get_header_value(seen, "Content-Type", 0, "")),
              "application/x-www-form-urlencoded");
}

TEST(HttpCli, FailuresWithoutAReply) {
    TestHttpServer server;
    server.Routes().Get("/slow", [](const httplib::Request&, httplib::Response& reply) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        reply.set_content("late", "text/plain");
    });
    server.Routes().Get("/huge", [](const httplib::Request&, httplib::Response& reply) {
        // A body 1024 bytes over the client's limit; it is reported as a failure, not delivered
        // cut short.
        reply.set_content(std::string(THttpCli::MaxBodyBytes + 1024, 'x'), "text/plain");
    });
    server.Start();

    // A port nobody listens on: take a free one from a server that is gone again.
    int closedPort = 0;
    {
        TestHttpServer gone;
        gone.Start();
        closedPort = gone.Port();
    }
    struct Case {
        const char* name;
        QString url;
        int timeoutMs;
        int expectedError;
    };
    // Only the silent server gets a short limit: its handler sleeps 1500 ms against 300 ms, so the
    // time limit ends that request. The other two have 5000 ms, and their different error code
    // shows that they did not simply run out of time.
    const Case cases[] = {
        {"refused", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), 5000, httperrFailed},
        {"silent server", server.Url("/slow"), 300, httperrTimeout},
        {"reply too large", server.Url("/huge"), 5000, httperrFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THttpCli client(QStringLiteral("HttpCliTest"), c.timeoutMs);
        std::optional<THttpResult> got;
        client.Get(c.url, [&](const THttpResult& result) { got = result; });
        ASSERT_TRUE(WaitFor(got));
        EXPECT_EQ(got->ErrorCode, c.expectedError) << got->ErrorText.toStdString();
        // Status 0 holds for the oversized reply too, although that server did answer: a failed
        // request passes on no status.
        EXPECT_EQ(got->StatusCode, 0);
        EXPECT_FALSE(got->ErrorText.isEmpty());
        EXPECT_FALSE(client.IsBusy());
    }
}

// Plain http on this machine goes only to the user's own server: another local user's server is
// not asked, and the caller hears of a failure.
TEST(HttpCli, AnotherLocalUsersServerIsNotAsked) {
    if (platform::user::effectiveUid() != 0) {
        GTEST_SKIP() << "starting a server as another user needs root";
    }
    const demoservertest::DemoServerProcess server({}, demoservertest::DemoServerProcess::nobody());
    THttpCli client(QStringLiteral("HttpCliTest"), 5000);
    // The address and the name are both tried, because the rule has to hold for either spelling of
    // this machine.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        std::optional<THttpResult> got;
        client.Get(QStringLiteral("http://%1:%2/nemrix/os/windows/nemrix.json")
                       .arg(QLatin1String(host))
                       .arg(server.port()),
                   [&](const THttpResult& result) { got = result; });
        ASSERT_TRUE(WaitFor(got));
        EXPECT_EQ(got->ErrorCode, httperrFailed);
        EXPECT_EQ(got->StatusCode, 0);
        EXPECT_EQ(got->ErrorText, "not this user's server");
    }
    // The client's error alone would not show that nothing was sent, so the server's own output is
    // searched for the requested file name as well.
    EXPECT_EQ(server.errorOutput().find("nemrix.json"), std::string::npos) << server.errorOutput();
}

TEST(HttpCli, AbortEndsTheRequestAtOnceWithCodeThreeAndItsLateReplyIsDropped) {
    TestHttpServer server;
    std::atomic<int> served{0};
    server.Routes().Get("/slow", [&](const httplib::Request&, httplib::Response& reply) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++served;
        reply.set_content("late", "text/plain");
    });
    server.Start();

    THttpCli client(QStringLiteral("HttpCliTest"), 5000);
    std::vector<THttpResult> first, second;
    client.Get(server.Url("/slow"), [&](const THttpResult& result) { first.push_back(result); });
    // Long enough for the first request to get under way, yet well short of the 300 ms its handler
    // sleeps, so it is still running when the second one starts.
    QTest::qWait(50);
    // A new request on the same client ends the one running: its caller hears it was aborted.
    client.Get(server.Url("/slow"), [&](const THttpResult& result) { second.push_back(result); });
    // Checked without a wait: the first caller's callback runs inside the second Get, before that
    // call returns.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].ErrorCode, httperrAborted);
    (void)QTest::qWaitFor([&] { return !second.empty(); }, 5000);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Body, "late");

    // This result goes into the first list again, so the abort shows up as its second entry, also
    // before Abort returns.
    client.Get(server.Url("/slow"), [&](const THttpResult& result) { first.push_back(result); });
    client.Abort();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].ErrorCode, httperrAborted);
    // Twice the handler's delay. A late reply of the aborted request would arrive in this time and
    // raise one of the two counts.
    QTest::qWait(600);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 1u);
}

TEST(HttpCli, HttpsIsRefusedUntilTheServersCertificateIsTrusted) {
    TestHttpServer server(true);
    server.Routes().Get("/nemrix.json", [](const httplib::Request&, httplib::Response& reply) {
        reply.set_content("{}", "application/json");
    });
    server.Start();

    // The default configuration is shared by the whole process, so it is kept here to be put back
    // after the trusting request.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    THttpCli client(QStringLiteral("SslHttpCliTest"), 5000);
    std::optional<THttpResult> got;
    client.Get(server.Url("/nemrix.json"), [&](const THttpResult& result) { got = result; });
    ASSERT_TRUE(WaitFor(got));
    EXPECT_EQ(got->ErrorCode, httperrFailed);
    EXPECT_EQ(got->StatusCode, 0);

    QSslConfiguration trusting = original;
    trusting.addCaCertificate(server.Certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    got.reset();
    // Built once the changed default is in place, so the test holds whether a client reads the
    // default at construction or at each request.
    THttpCli trustingClient(QStringLiteral("SslHttpCliTest"), 5000);
    trustingClient.Get(server.Url("/nemrix.json"),
                       [&](const THttpResult& result) { got = result; });
    // The outcome is stored first and asserted after the default is restored. A failing ASSERT
    // leaves the test at once, and the added certificate would then stay accepted in the tests
    // that follow.
    const bool answered = WaitFor(got).has_value();
    QSslConfiguration::setDefaultConfiguration(original);
    ASSERT_TRUE(answered);
    EXPECT_EQ(got->ErrorCode, httperrNone) << got->ErrorText.toStdString();
    EXPECT_EQ(got->StatusCode, 200);
    EXPECT_EQ(got->Body, "{}");
}

}  // namespace
