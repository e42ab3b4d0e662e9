/*
 * Runs the data module with a recording host in place of the main program, and with the clock,
 * network, internet and idle probes replaced by functions the tests control. The module's timers
 * and requests run on the test's event loop; what it asks of the program collects in the host's
 * call list, which the tests compare and empty step by step. Local servers supply the service
 * information and the version reply. Log-in state, idle settings and installed counters are
 * globals shared by the tests, so the tests and fixtures that depend on them set them first. Many
 * checks wait a little longer after the expected event, to show that nothing further follows.
 */
#include "uMainDM.h"

#include "RecordingDmMainHost.h"
#include "ServiceInfoFixture.h"
#include "TestHttpServer.h"
#include "uProductInfo.h"

#include <QTest>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Expected in full, line break included, when the service information could not be read and the
// retries have run out.
const QString TerminateText = QStringLiteral(
    "서버 정보를 정상적으로 수신하지 못했습니다.\r\n프로그램을 종료합니다.잠시 후 다시 "
    "시도하세요.");

// A server of the service information and the version address that counts its requests.
struct ProductServer {
    // The routes are in place before the server starts. The callback writes the service
    // information reply on a server thread, so whatever it shares with the test needs a lock or an
    // atomic.
    explicit ProductServer(std::function<void(httplib::Response&)> serviceInfo) {
        server.Routes().Get("/nemrix/os/windows/nemrix.json",
                            [this, serviceInfo](const httplib::Request&, httplib::Response& reply) {
                                // Counted before the callback runs, so a test whose callback
                                // sleeps can see that the request has arrived while it is still
                                // unanswered.
                                ++serviceInfoRequests;
                                serviceInfo(reply);
                            });
        server.Routes().Post("/nemrix/pc/common/version",
                             [this](const httplib::Request& request, httplib::Response& reply) {
                                 std::lock_guard lock(seenLock);
                                 versionContentType = request.get_header_value("Content-Type");
                                 versionBody = request.body;
                                 reply.set_content(versionReply, "application/json");
                             });
        server.Start();
    }
    QString ServiceInfoUrl() const { return server.Url("/nemrix/os/windows/nemrix.json"); }

    TestHttpServer server;
    std::atomic<int> serviceInfoRequests{0};
    std::mutex seenLock;
    std::string versionContentType, versionBody;
    std::string versionReply;
};

// Settings under which nothing stands in the module's way: network, internet and address present,
// user active, clock fixed. The 20 ms retry interval lets eleven failing requests finish in a
// fraction of a second. The fixtures replace single probes with ones that read their own fields.
TDmMainSystem FastSystem() {
    TDmMainSystem system;
    system.RetryIntervalMs = 20;
    system.Now = [] { return QDateTime(QDate(2026, 12, 17), QTime(9, 0)); };
    system.IsNetworkAvailable = [] { return true; };
    system.IsInternetConnected = [] { return true; };
    system.GetIdleSeconds = [] { return 0; };
    system.HasNetworkAddress = [] { return true; };
    return system;
}

TEST(ServiceInfoRead, EndsTheProgramAfterTheEleventhFailedRequest) {
    ProductServer errorPages([](httplib::Response& reply) {
        reply.status = 404;
        reply.set_content("<html><body>404 Not Found</body></html>", "text/html");
    });
    int closedPort = 0;
    {
        TestHttpServer gone;
        gone.Start();
        // The port is read while the server still exists; the end of the block then closes it, and
        // connections to that number are refused.
        closedPort = gone.Port();
    }
    struct Case {
        const char* name;
        QString url;
        // Null where no server is there to count; the module's own failure count is then the only
        // evidence.
        std::atomic<int>* served;
    };
    const Case cases[] = {
        {"error page", errorPages.ServiceInfoUrl(), &errorPages.serviceInfoRequests},
        {"refused connection", QStringLiteral("http://127.0.0.1:%1/x.json").arg(closedPort),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDmMainHost host(c.url);
        TDmMain dm(host, FastSystem());
        dm.StartUpdateCheck();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.boxTexts.isEmpty(); }, 30000));
        EXPECT_EQ(host.calls, QStringList{"ThreadMessageBoxTerminate"});
        EXPECT_EQ(host.boxTexts, QStringList{TerminateText});
        // Every failed request counted once.
        EXPECT_EQ(dm.HttpCliServiceInfo->Tag, 11);
        if (c.served != nullptr) {
            // Exactly eleven, since this is the one case that asks the error page server and its
            // counter therefore started at 0.
            EXPECT_EQ(c.served->load(), 11);
        }
        // Five retry intervals: a twelfth request that failed would have had time to bring up a
        // second box.
        QTest::qWait(100);
        EXPECT_EQ(host.calls.size(), 1);
    }
}

TEST(ServiceInfoRead, AReadableFileHandsOverToTheUpdateDecisionOnce) {
    ProductServer server([](httplib::Response& reply) {
        reply.set_content(ServiceInfoWithCounters(5, 12, 3).toStdString(), "application/json");
    });
    RecordingDmMainHost host(server.ServiceInfoUrl());
    TDmMain dm(host, FastSystem());
    dm.StartUpdateCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.calls.contains("DoUpdate"); }, 30000));
    // Waits out several retry intervals, so that a second hand-over or another request would show
    // in the checks below.
    QTest::qWait(100);
    EXPECT_EQ(host.calls, QStringList{"DoUpdate"});
    EXPECT_EQ(server.serviceInfoRequests.load(), 1);
    EXPECT_EQ(host.reader.CurrentCount, 12);
    // After the hand-over the timer's tag stands at -1, and the failure count is still 0 because
    // the first request succeeded.
    EXPECT_EQ(dm.TimerUpdateCheckTag, -1);
    EXPECT_EQ(dm.HttpCliServiceInfo->Tag, 0);
}

TEST(ServiceInfoRead, AClosedServiceAsksForTheBoxAndKeepsAsking) {
    ProductServer server([](httplib::Response& reply) {
        QJsonObject file = CompleteFile();
        // State N closes the service, and the comment is the text the box must show. The rest of
        // the file stays complete, so the closed state alone keeps the update from starting.
        file["Service"] = QJsonObject{{"State", "N"}, {"Comments", "점검"}};
        reply.set_content(Bytes(file).toStdString(), "application/json");
    });
    RecordingDmMainHost host(server.ServiceInfoUrl());
    TDmMain dm(host, FastSystem());
    dm.StartUpdateCheck();
    // A second request proves that the closed answer does not end the asking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.serviceInfoRequests >= 2; }, 30000));
    EXPECT_EQ(host.boxTexts.first(), "점검");
    EXPECT_FALSE(host.calls.contains("DoUpdate"));
}

TEST(ServiceInfoRead, LogOutDuringARequestSchedulesNoRetry) {
    ProductServer server([](httplib::Response& reply) {
        // Keeps the request open while the test logs out. The server has counted it by then, so
        // the wait below returns in the middle of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reply.status = 500;
    });
    RecordingDmMainHost host(server.ServiceInfoUrl());
    TDmMain dm(host, FastSystem());
    dm.StartUpdateCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.serviceInfoRequests == 1; }, 30000));
    dm.StopForLogout();
    EXPECT_FALSE(dm.TimerUpdateCheck.isActive());
    EXPECT_FALSE(dm.TimerUpdateCheck2.isActive());
    EXPECT_TRUE(dm.TimerLogout.isActive());
    EXPECT_TRUE(dm.TimerLoadLoginNotice.isActive());
    // Twice the handler's delay and many retry intervals. If the late status 500 still led to a
    // retry, the request count would rise above 1.
    QTest::qWait(600);
    EXPECT_EQ(server.serviceInfoRequests.load(), 1);
    EXPECT_FALSE(dm.TimerUpdateCheck.isActive());
    // The P2P listener stops at once, the downloads with the log-out timer.
    EXPECT_EQ(host.calls, (QStringList{"StopP2PListener", "CancelPendingDownloads"}));
}

TEST(UpdateChecks, CheckUpdateTestClassifiesTheServersCounters) {
    std::mutex fileLock;
    std::string file;
    ProductServer server([&](httplib::Response& reply) {
        std::lock_guard lock(fileLock);
        // An empty text stands for a missing file and is answered with status 404.
        if (file.empty()) {
            reply.status = 404;
            return;
        }
        reply.set_content(file, "application/json");
    });
    // The installed side of the comparison, held in a global. Against a current count of 10 the
    // served 12 is newer and gives 1; raising the first served counter from 5 to 6 as well gives
    // 3.
    ProductInstallInfo.InstallVer = 5;
    ProductInstallInfo.CurrentCount = 10;
    ProductInstallInfo.MustCount = 3;
    ProductInstallInfo.IgnoreCount = 10;
    // Each served text with the code it must give. A third counter of -1 yields -1, the same code
    // as a file that is missing, unreadable or without its sections.
    const std::pair<std::string, int> cases[] = {
        {ServiceInfoWithCounters(5, 12, 3).toStdString(), 1},
        {ServiceInfoWithCounters(6, 12, 3).toStdString(), 3},
        {ServiceInfoWithCounters(5, 12, -1).toStdString(), -1},
        {"", -1},                 // status 404
        {"{\"Service\":1}", -1},  // unreadable
        {"{\"Update\":{}}", -1},  // sections missing
    };
    RecordingDmMainHost host(server.ServiceInfoUrl());
    TDmMain dm(host, FastSystem());
    for (const auto& [served, expected] : cases) {
        SCOPED_TRACE(served);
        {
            // Released before the check starts, because the handler needs the same lock to answer.
            std::lock_guard lock(fileLock);
            file = served;
        }
        std::optional<int> code;
        dm.CheckUpdateTest("UpdateCheck", [&](int result) { code = result; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return code.has_value(); }, 30000));
        EXPECT_EQ(*code, expected);
    }
}

TEST(UpdateChecks, ASecondCheckEndsTheFirstWhichReportsFailure) {
    ProductServer server([](httplib::Response& reply) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reply.set_content(ServiceInfoWithCounters(5, 12, 3).toStdString(), "application/json");
    });
    // Clears the installed counters the previous test left in the global. Against the defaults the
    // file with 5, 12 and 3 gives 3, where the installed counters of that test made it 1.
    ProductInstallInfo = TProductInstallInfo{};
    RecordingDmMainHost host(server.ServiceInfoUrl());
    TDmMain dm(host, FastSystem());
    std::vector<int> outer, inner;
    dm.CheckUpdateTest("outer", [&](int code) { outer.push_back(code); });
    dm.CheckUpdateTest("inner", [&](int code) { inner.push_back(code); });
    // No wait in between: starting the second check reports -1 to the first caller before the call
    // returns.
    EXPECT_EQ(outer, std::vector<int>{-1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inner.empty(); }, 30000));
    // Longer than the 200 ms the handler sleeps, so a late reply to the first check would appear
    // as an extra entry in one of the lists.
    QTest::qWait(300);
    EXPECT_EQ(outer, std::vector<int>{-1});
    EXPECT_EQ(inner, std::vector<int>{3});
}

TEST(UpdateChecks, VersionQueryPostsAnEmptyFormAndReadsOnlyASuccess) {
    // The service information handler does nothing, as this test asks for the version alone.
    ProductServer server([](httplib::Response&) {});
    RecordingDmMainHost host(server.ServiceInfoUrl());
    TDmMain dm(host, FastSystem());
    // The second reply carries a version too, yet the result must be empty: RESULT decides whether
    // the version counts. Text that is not JSON also ends in an empty version, and the callback
    // still runs.
    const std::pair<std::string, QString> cases[] = {
        {R"({"RESULT":"SUCCESS","VERSION":"3.1.4"})", "3.1.4"},
        {R"({"RESULT":"FAIL","VERSION":"3.1.4"})", ""},
        {"not json", ""},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        server.versionReply = reply;
        std::optional<QString> version;
        dm.CheckServerUpdateTestByPOST("About", [&](const QString& got) { version = got; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return version.has_value(); }, 30000));
        EXPECT_EQ(*version, expected);
    }
    std::lock_guard lock(server.seenLock);
    EXPECT_EQ(server.versionContentType, "application/x-www-form-urlencoded");
    EXPECT_TRUE(server.versionBody.empty());
}

// The network rule and the opening check, on a driven clock and a driven address probe.
struct NetworkFixture : ::testing::Test {
    // The probes read the fixture's fields through this, so a test steers the running module by
    // assigning to now, hasAddress or networkAvailable. The log-in state is a global and is set to
    // logged out here, because the opening depends on it.
    NetworkFixture() {
        TDmMainSystem system = FastSystem();
        system.Now = [this] { return now; };
        system.HasNetworkAddress = [this] { return hasAddress; };
        system.IsNetworkAvailable = [this] { return networkAvailable; };
        dm = std::make_unique<TDmMain>(host, system);
        MyInfo.LoginState = lsLoggedOut;
    }
    ~NetworkFixture() override { MyInfo.LoginState = lsLoggedOut; }
    // Switches the watch off and on after changing the probe. The callers look at the outcome
    // without running the event loop, so they rely on the watch reading the probe while it is
    // being switched on.
    void SetAddress(bool present) {
        hasAddress = present;
        dm->IdIPWatch->SetActive(false);
        dm->IdIPWatch->SetActive(true);
    }

    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 0));
    bool hasAddress = false;
    bool networkAvailable = true;
    RecordingDmMainHost host;
    // Declared last and so destroyed first: the module holds a reference to the host and probes
    // that read the fields above.
    std::unique_ptr<TDmMain> dm;
};

const QStringList Opening{"ShowCheckUpdateForm"};

// One tick of a timer, now.
void Fire(QTimer& timer) {
    // Emits the signal by name, as QTimer's timeout cannot be emitted directly from outside. The
    // connected slots run before the call returns, whether or not the timer is running, and its
    // interval plays no part.
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout"));
}

TEST_F(NetworkFixture, OpeningWaitsForTheFirstAddressAndRunsOncePerConnection) {
    // Shortens the wait before the opening check; the step itself still runs from the event loop.
    dm->TimerDirectLogin.setInterval(1);
    dm->TimerDirectLogin.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm->IdIPWatch->Active(); }, 30000));
    EXPECT_TRUE(host.Take().isEmpty());  // no address yet: no rule

    // Only the probe changes here. The active watch has to notice it by itself, unlike in
    // SetAddress, which restarts it.
    hasAddress = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.calls.isEmpty(); }, 30000));
    EXPECT_EQ(host.Take(), Opening);
    EXPECT_TRUE(host.state.FOnlineStarted);
    EXPECT_TRUE(dm->TimerUpdateCheck.isActive());
    EXPECT_TRUE(dm->TimerDetectInternet.isActive());
    EXPECT_EQ(dm->TimerLoadLoginNoticeTag, 1);
    // Stopped so that the update check cannot add calls of its own to the lists compared below.
    dm->TimerUpdateCheck.stop();

    // Another report while online, or a second opening check, starts nothing new.
    dm->IdIPWatchStatusChanged();
    dm->TimerDirectLogin.start();
    QTest::qWait(50);
    EXPECT_TRUE(host.Take().isEmpty());

    // Offline and online again while logged out: the opening runs again.
    hasAddress = false;
    // Losing the address closes the form and records the time. The recorded time equals the
    // fixture's clock exactly, because that clock stands still.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.calls.isEmpty(); }, 30000));
    EXPECT_EQ(host.Take(), QStringList{"CloseCheckUpdateForm"});
    EXPECT_EQ(host.state.FOfflineTime, now);
    hasAddress = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.calls.isEmpty(); }, 30000));
    EXPECT_EQ(host.Take(), Opening);
    dm->TimerUpdateCheck.stop();
}

TEST_F(NetworkFixture, NoNetworkAtTheOpeningEndsTheProgram) {
    networkAvailable = false;
    dm->TimerDirectLogin.setInterval(1);
    dm->TimerDirectLogin.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.calls.isEmpty(); }, 30000));
    EXPECT_EQ(host.Take(), QStringList{"ThreadMessageBoxTerminate"});
    EXPECT_EQ(host.boxTexts, QStringList{"이 PC는 네트워크 사용이 준비되지 않았습니다."});
    // The opening ends before the watch is switched on, so an address that appears later cannot
    // start it again.
    EXPECT_FALSE(dm->IdIPWatch->Active());
}

TEST_F(NetworkFixture, LoggedOnReconnectLogsOutOnlyAfterAWeek) {
    // The first connection is made while still logged out, so the opening is over and its calls
    // are cleared before the cases begin. Logging on afterwards makes each further report a
    // reconnect of a logged-on user.
    SetAddress(true);
    host.Take();
    dm->TimerUpdateCheck.stop();
    MyInfo.LoginState = lsLoggedOn;
    struct Case {
        const char* name;
        qint64 logonAgoSeconds;  // -1: not set
        qint64 offlineAgoSeconds;
        int logOuts;
    };
    const qint64 day = 24 * 3600;
    // The limit is 7 days, reached at exactly 7, and each time is tested separately: 9 days since
    // log-in and 7 days offline both reach it and give two log-outs, while an hour less than 7
    // days gives none. Distance counts in both directions, so a log-in 7 days and a second ahead
    // logs out too. The value -1 marks a time that is not set.
    const Case cases[] = {
        {"log-in 7 days back", 7 * day, -1, 1},
        {"log-in 6 days 23 hours back", 7 * day - 3600, -1, 0},
        {"offline since 8 days", day, 8 * day, 1},
        {"both old: each logs out", 9 * day, 7 * day, 2},
        {"log-in in the future by a week counts too", -7 * day - 1, -1, 1},
        {"nothing set", -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.state.FLogonTime =
            c.logonAgoSeconds == -1 ? QDateTime() : now.addSecs(-c.logonAgoSeconds);
        host.state.FOfflineTime =
            c.offlineAgoSeconds == -1 ? QDateTime() : now.addSecs(-c.offlineAgoSeconds);
        // Calls the rule directly with the address still present, which the module takes as
        // another reconnect.
        dm->IdIPWatchStatusChanged();
        EXPECT_EQ(host.Take().count("StopLoginAction"), c.logOuts);
    }
    // Logged on, a reconnect never runs the opening again.
    host.state.FOnlineStarted = false;
    // Both times are harmless now, so no log-out is due. With FOnlineStarted cleared, the
    // logged-on state is what must keep the opening from running.
    host.state.FLogonTime = now;
    host.state.FOfflineTime = QDateTime();
    dm->IdIPWatchStatusChanged();
    EXPECT_TRUE(host.Take().isEmpty());
}

TEST_F(NetworkFixture, AfterATerminatingBoxTheRuleDoesNothing) {
    // The host's state says that a terminating box was already shown. Gaining and then losing the
    // address must then leave both the start flag and the offline time untouched.
    host.state.FTerminateBoxShown = true;
    SetAddress(true);
    SetAddress(false);
    EXPECT_TRUE(host.Take().isEmpty());
    EXPECT_FALSE(host.state.FOnlineStarted);
    EXPECT_FALSE(host.state.FOfflineTime.isValid());
}

struct LoggedOnFixture : ::testing::Test {
    // The whole global is reset, not just the log-in state, since the idle limits and the lock
    // flag in it would otherwise carry over from another test.
    LoggedOnFixture() {
        TDmMainSystem system = FastSystem();
        system.GetIdleSeconds = [this] { return idle; };
        system.IsInternetConnected = [this] { return internet; };
        dm = std::make_unique<TDmMain>(host, system);
        MyInfo = TMyInfo{};
        MyInfo.LoginState = lsLoggedOn;
    }
    ~LoggedOnFixture() override { MyInfo = TMyInfo{}; }
    // One idle tick; the controller records the reported state as SetSubStatusAutoAway does.
    QStringList IdleTick() {
        Fire(dm->TimerCheckIdle);
        const QStringList calls = host.Take();
        for (const QString& call : calls) {
            // The recording host only notes the call. Without this feedback the module would find
            // its old state on the next tick and report the same change again.
            if (call.startsWith("SetSubStatusAutoAway")) {
                MyInfo.IsIdleForMobileNotify = call.endsWith("(1)");
            }
        }
        return calls;
    }

    int idle = 0;
    bool internet = true;
    RecordingDmMainHost host;
    std::unique_ptr<TDmMain> dm;
};

TEST_F(LoggedOnFixture, IdleTimeReportsAwayAndBackOnceAndLocksAfterItsLimit) {
    MyInfo.NotifyMobileIdleTime = 10;
    MyInfo.AutoLockIdleTime = 0;
    // Starting from away makes the first tick, at 3 seconds idle, a change, so it has to report
    // the user as present.
    MyInfo.IsIdleForMobileNotify = true;  // set at log-on
    const QStringList present{"SetSubStatusAutoAway(0)"}, away{"SetSubStatusAutoAway(1)"};
    idle = 3;
    EXPECT_EQ(IdleTick(), present);
    EXPECT_EQ(IdleTick(), QStringList{});
    // The limit is in minutes and the probe in seconds: 10 minutes are reached at 600.
    idle = 600;
    EXPECT_EQ(IdleTick(), away);
    EXPECT_EQ(IdleTick(), QStringList{});
    idle = 1;
    EXPECT_EQ(IdleTick(), present);

    // With a limit of 0 the user counts as present and this is reported on each tick, changed or
    // not. That is why the logged-on steps below all expect this call, with or without a lock.
    MyInfo.NotifyMobileIdleTime = 0;
    EXPECT_EQ(IdleTick(), present);  // asked every tick

    MyInfo.AutoLockIdleTime = 5;
    // One second short of the 5 minute lock limit; the 300 that follows reaches it and asks for
    // the lock.
    idle = 299;
    EXPECT_EQ(IdleTick(), present);
    idle = 300;
    EXPECT_EQ(IdleTick(), (QStringList{"SetSubStatusAutoAway(0)", "SetAppLock(1,0,0)"}));
    // Set by hand because the recording host does not lock anything. A program already locked is
    // not asked to lock again.
    MyInfo.IsAppLocked = true;
    EXPECT_EQ(IdleTick(), present);

    // A lock that did not take is asked for once an idle stretch, not on every tick.
    MyInfo.IsAppLocked = false;
    // Still the stretch in which the lock was requested at 300, so it is not repeated. Dropping to
    // 10 ends that stretch, and 400 then counts as a new one.
    idle = 301;
    EXPECT_EQ(IdleTick(), present);
    idle = 10;
    EXPECT_EQ(IdleTick(), present);
    idle = 400;
    EXPECT_EQ(IdleTick(), (QStringList{"SetSubStatusAutoAway(0)", "SetAppLock(1,0,0)"}));
    EXPECT_EQ(IdleTick(), present);

    // Well past the lock limit, but while the log-in is still under way neither the presence nor a
    // lock is reported.
    MyInfo.LoginState = lsLoggingIn;
    idle = 4000;
    EXPECT_EQ(IdleTick(), QStringList{});
}

TEST_F(LoggedOnFixture, InternetDetectionTellsThePageOnlyOnAChange) {
    QStringList told;
    // Six ticks, three messages: the first true matches the module's starting state, the repeated
    // false and true say nothing, and each switch is told once.
    for (bool state : {true, false, false, true, true, false}) {
        internet = state;
        Fire(dm->TimerDetectInternet);
        told << host.Take();
    }
    MyInfo.LoginState = lsLoggedOut;
    // The last state seen was false, so this is a change that would be told to a logged-on user;
    // after log-out it stays silent.
    internet = true;
    Fire(dm->TimerDetectInternet);
    EXPECT_TRUE(host.Take().isEmpty());
    EXPECT_EQ(told, (QStringList{"window.onInternetConnected(false);",
                                 "window.onInternetConnected(true);",
                                 "window.onInternetConnected(false);"}));
}

TEST(DataModuleTimers, ControllerStepsRunOnceAndHousekeepingRepeats) {
    RecordingDmMainHost host;
    TDmMain dm(host, FastSystem());
    dm.TimerTerminate.setInterval(1);
    dm.TimerTerminate.start();
    dm.TimerRovintaCheck.setInterval(5);
    dm.TimerRovintaCheck.start();
    // Time for many ticks of either timer. The terminate step must still have run once, while for
    // the repeating one more than one run is enough, as the exact number depends on how busy the
    // machine is.
    QTest::qWait(100);
    dm.TimerRovintaCheck.stop();
    EXPECT_FALSE(dm.TimerTerminate.isActive());
    EXPECT_EQ(std::count(host.steps.begin(), host.steps.end(), TDmMainStep::Terminate), 1);
    EXPECT_GT(std::count(host.steps.begin(), host.steps.end(), TDmMainStep::RovintaCheck), 1);
}

}  // namespace
