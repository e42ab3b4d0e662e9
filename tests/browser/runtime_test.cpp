/*
 * Starts the browser runtime once for a suite and checks in live pages what its settings do:
 * language, user agent, remote debugging and custom schemes. The start has a fixed order: main
 * registers the schemes before the QApplication exists, and the suite reserves the environment
 * before it builds the runtime. Tests then share that runtime's profile, each with a page of its
 * own, so a handler installed by one test stays unless it is taken out. The helpers turn the
 * engine's asynchronous answers into return values by running the event loop.
 */
#include "LoopbackPort.h"
#include "TestRuntimeSettings.h"
#include "uChromiumInfo.h"
#include "uDCEF3.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <utility>

#include <unistd.h>

namespace {

// Runs the event loop until done() holds or 30 s pass.
template <typename Done>
bool WaitFor(Done done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    // done() is asked every 10 ms on this thread, so it may read local variables that callbacks
    // fill in the same loop.
    poll.start(10);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more, so the result is right whether the poll or the 30 s limit ended the loop.
    return done();
}

// Gives nullopt when no loadFinished arrives in time. That equals neither true nor false, so a
// hanging load fails a test expecting either.
std::optional<bool> LoadAndWait(QWebEnginePage& page, const QUrl& url) {
    std::optional<bool> loaded;
    auto connection =
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    page.load(url);
    WaitFor([&] { return loaded.has_value(); });
    // The lambda writes to the local variable loaded, so it must be gone before this function
    // returns.
    QObject::disconnect(connection);
    return loaded;
}

QString RunScript(QWebEnginePage& page, const QString& script) {
    std::optional<QString> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value.toString(); });
    WaitFor([&] { return result.has_value(); });
    // A text no test expects, so a missing answer cannot pass as an empty one.
    return result.value_or(QStringLiteral("<no answer>"));
}

// The reply to a GET, "" when nothing answers within 5 s. Asked from a thread of its own: the
// browser answers on this (the UI) thread, which keeps running its event loop meanwhile.
QString BlockingHttpGet(const QHostAddress& address, int port, const QString& path) {
    // Created inside the function, so the socket belongs to the thread that uses it.
    QTcpSocket socket;
    socket.connectToHost(address, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    // Reads until the peer closes or stays silent for 2 s. An HTTP/1.1 connection may stay open
    // after the reply, so its end cannot be relied on.
    while (socket.waitForReadyRead(2000)) {
        reply += socket.readAll();
    }
    return QString::fromUtf8(reply);
}

QString HttpGet(const QHostAddress& address, int port, const QString& path) {
    // launch::async forces a thread of its own. A deferred call would never become ready and would
    // then block this thread in get().
    auto reply = std::async(std::launch::async, BlockingHttpGet, address, port, path);
    WaitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return reply.get();
}

class RecordingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    QList<QUrl> requests;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        requests.append(job->requestUrl());
        // A job has to be finished for the load to end; failing it is enough, since the tests only
        // look at the recorded address.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
};

class BrowserRuntime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(folders.isValid());
        TCefRuntimeSettings settings = TestRuntimeSettings(folders);
        settings.UserAgent = QString::fromLatin1(NemrixUserAgent);
        // The port is chosen at run time and kept, so the debugging test knows where to ask.
        settings.RemoteDebuggingPort = debuggingPort = testsupport::freeLoopbackPort();
        ReserveRuntimeEnvironment();
        // Taken right after reserving and again right after the start, so a difference can only
        // stem from the time between.
        environmentBefore = EnvironmentList();
        runtime = new TCefRuntime(settings, OnBeforeCommandLineProcessing("1042", std::nullopt));
        environmentAfter = EnvironmentList();
    }
    // Where the environment's list is and how long, which an added or removed variable changes.
    static std::pair<char**, std::size_t> EnvironmentList() {
        std::size_t count = 0;
        while (environ[count] != nullptr) {
            ++count;
        }
        return {environ, count};
    }
    static void TearDownTestSuite() {
        delete runtime;
        runtime = nullptr;
    }
    // Static, so the folders outlast the runtime, which TearDownTestSuite deletes.
    static inline QTemporaryDir folders;
    static inline TCefRuntime* runtime = nullptr;
    static inline int debuggingPort = 0;
    static inline std::pair<char**, std::size_t> environmentBefore, environmentAfter;
};

// Other threads read the environment while the engine starts (the client's font and bus
// helpers); once reserved, the start only replaces values and never moves the list under them.
TEST_F(BrowserRuntime, StartingTheEngineLeavesTheReservedEnvironmentListInPlace) {
    EXPECT_EQ(environmentAfter, environmentBefore);
}

TEST_F(BrowserRuntime, TheLanguageSwitchReachesThePage) {
    QWebEnginePage page(runtime->Profile());
    ASSERT_EQ(LoadAndWait(page, QUrl("about:blank")), true);
    EXPECT_EQ(RunScript(page, "navigator.language"), u"ko");
}

// Asked for through the setting, remote debugging answers on the loopback address only.
TEST_F(BrowserRuntime, RemoteDebuggingListensOnLoopbackOnly) {
    QWebEnginePage page(runtime->Profile());
    ASSERT_EQ(LoadAndWait(page, QUrl("about:blank")), true);
    // Shows first that debugging does answer; without this, the empty replies below would prove
    // nothing.
    EXPECT_NE(HttpGet(QHostAddress::LocalHost, debuggingPort, "/json/version").indexOf("Browser"),
              -1);
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            // An empty reply means that no connection was made or nothing was sent back on it.
            EXPECT_EQ(HttpGet(address, debuggingPort, "/json/version"), QString())
                << address.toString().toStdString();
        }
    }
}

TEST_F(BrowserRuntime, PagesSeeTheConfiguredUserAgent) {
    QWebEnginePage page(runtime->Profile());
    ASSERT_EQ(LoadAndWait(page, QUrl("about:blank")), true);
    EXPECT_EQ(RunScript(page, "navigator.userAgent"), QString::fromLatin1(NemrixUserAgent));
}

TEST_F(BrowserRuntime, CustomSchemesAnswerNoNavigationOutsideTheApplication) {
    TChromiumInfo chromiumInfo;
    chromiumInfo.RegisterSchemeHandlers(runtime->Profile());
    QWebEnginePage page(runtime->Profile());
    EXPECT_EQ(LoadAndWait(page, QUrl("local:///tmp/anything.html")), false);
    EXPECT_EQ(LoadAndWait(page, QUrl("localres:///images/a.png")), false);
}

TEST_F(BrowserRuntime, DesktopMediaHostIsRedirectedToItsPrivateScheme) {
    TChromiumInfo chromiumInfo;
    chromiumInfo.RegisterSchemeHandlers(runtime->Profile());
    RecordingSchemeHandler recorder;
    // A profile takes one handler per scheme, so the application's own has to go before the
    // recorder can be installed.
    runtime->Profile()->removeUrlScheme(DesktopMediaScheme);
    runtime->Profile()->installUrlSchemeHandler(DesktopMediaScheme, &recorder);

    QWebEnginePage page(runtime->Profile());
    // The result is ignored because the recorder fails each job. What counts is the address it
    // received: the scheme is replaced, while /screen/1 and size=small are kept.
    LoadAndWait(page, QUrl("http://desktop-media/screen/1?size=small"));
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests.first().scheme(), QString::fromLatin1(DesktopMediaScheme));
    EXPECT_EQ(recorder.requests.first().path(), "/screen/1");
    EXPECT_EQ(recorder.requests.first().query(), "size=small");
    // The recorder is a local object and the profile is shared, so it is taken out before it goes
    // away.
    runtime->Profile()->removeUrlSchemeHandler(&recorder);
}

// Outside the fixture because it needs a start that fails. The process path is changed for this
// one attempt and put back afterwards, whether or not the exception came.
TEST(BrowserRuntimeStart, MissingRuntimeProcessIsReportedWithItsPath) {
    const QByteArray saved = qgetenv("QTWEBENGINE_PROCESS_PATH");
    qputenv("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    try {
        TCefRuntime runtime({}, {});
        ADD_FAILURE() << "the runtime started without its process program";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/QtWebEngineProcess"),
                  std::string::npos);
    }
    // An unset variable and an empty one both read as empty here, and both end up unset.
    if (saved.isEmpty()) {
        qunsetenv("QTWEBENGINE_PROCESS_PATH");
    } else {
        qputenv("QTWEBENGINE_PROCESS_PATH", saved);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt WebEngine wants custom schemes registered before its classes are used, so this comes
    // before everything else.
    OnRegisterCustomSchemes();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
