/*
 * Drives real WebPage objects against a local web server and checks what they tell their event
 * host about loads, dialogs, console lines, navigations, new windows and a dead renderer. The
 * fixture connects one fresh page to a RecordingHost for each test. A test registers its pages on
 * the server, starts a load or a script, and lets WaitFor run until the host's lists show the
 * outcome. The lists grow over a whole test, so waits compare sizes or look at the newest entry.
 * main creates the QApplication first because the fixture's web engine profile needs one.
 */
#include "WebPage.h"
#include "BrowserTestSupport.h"
#include "TestWebServer.h"

#include <QApplication>
#include <QWebEngineProfile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Records what the page reports; answers confirms with confirmAnswer and refuses back/forward.
class RecordingHost : public TBrowserEvents {
public:
    std::vector<std::pair<QString, int>> loadEnds;  // path, status
    // Holds the full address and the engine's error code, unlike loadEnds, which keeps only the
    // path: the failing address does not belong to the test server.
    std::vector<std::pair<QString, int>> loadErrors;
    std::vector<QString> loadStarts;
    std::vector<std::pair<TJsDialogKind, QString>> dialogs;
    std::vector<std::pair<QString, int>> console;  // message, line
    std::vector<QWebEnginePage::NavigationType> navigations;
    int renderersGone = 0;
    bool confirmAnswer = false;

    void OnLoadStart(WebPage&, const QUrl& url) override { loadStarts.push_back(url.path()); }
    void OnLoadEnd(WebPage&, const QUrl& url, int status) override {
        loadEnds.emplace_back(url.path(), status);
    }
    void OnLoadError(WebPage&, const QUrl& url, int code, const QString&) override {
        loadErrors.emplace_back(url.toString(), code);
    }
    void OnConsoleMessage(WebPage&, const QString& message, const QString&, int line) override {
        console.emplace_back(message, line);
    }
    void OnRenderProcessTerminated(WebPage&) override { ++renderersGone; }
    // Records the type before deciding, so a test can see that a back navigation was asked for
    // even though it is then refused.
    bool OnBeforeBrowse(WebPage&, const QUrl&, QWebEnginePage::NavigationType type, bool) override {
        navigations.push_back(type);
        return type != QWebEnginePage::NavigationTypeBackForward;
    }
    // True only for a confirm with confirmAnswer set. An alert or a prompt gets false, which a
    // page's prompt() sees as a cancel (null).
    bool OnJsDialog(WebPage&, TJsDialogKind kind, const QString& message) override {
        dialogs.emplace_back(kind, message);
        return kind == TJsDialogKind::Confirm && confirmAnswer;
    }
};

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_unique<WebPage>(&profile);
        page->setEventHost(&host);
    }
    // Destroys the page while the profile and the host it uses are still alive; a web engine
    // profile has to outlive its pages.
    void TearDown() override { page.reset(); }

    // True once one more load has ended or failed. A 404 or a network error counts too, so callers
    // look at the lists to learn which it was. With three entries before the call, it waits for a
    // fourth.
    bool Load(const QString& path) {
        const std::size_t before = host.loadEnds.size() + host.loadErrors.size();
        page->load(server.url(path));
        return WaitFor([&] { return host.loadEnds.size() + host.loadErrors.size() > before; });
    }

    TestWebServer server;
    QWebEngineProfile profile;  // off the record: nothing of the tests is kept
    RecordingHost host;
    std::unique_ptr<WebPage> page;
};

TEST_F(WebPageTest, LoadsEndWithTheirHttpStatusAndUnreachableAddressesFail) {
    server.page("/ok", "<html><body>ok</body></html>");
    server.page("/gone", "<html><body>gone</body></html>", 404);
    server.page("/broken", "<html><body>broken</body></html>", 500);
    ASSERT_TRUE(Load("/ok"));
    ASSERT_TRUE(Load("/gone"));
    ASSERT_TRUE(Load("/broken"));
    // An HTTP error status is still a finished load: 404 and 500 land in loadEnds and leave
    // loadErrors empty.
    EXPECT_THAT(host.loadEnds,
                ElementsAre(Pair("/ok", 200), Pair("/gone", 404), Pair("/broken", 500)));
    EXPECT_EQ(host.loadStarts.front(), "/ok");
    EXPECT_TRUE(host.loadErrors.empty());

    // Nothing listens on port 1 of the loopback address.
    page->load(QUrl("http://127.0.0.1:1/login"));
    ASSERT_TRUE(WaitFor([&] { return !host.loadErrors.empty(); }));
    EXPECT_EQ(host.loadErrors.front().first, "http://127.0.0.1:1/login");
    EXPECT_LT(host.loadErrors.front().second, 0);  // a network error code, not a status
}

TEST_F(WebPageTest, PromptsGoToTheAnswererFirstAndOtherwiseToTheHostsDialog) {
    std::vector<QStringList> asked;
    page->setPromptAnswerer([&](const QUrl& origin, const QString& msg,
                                const QString& value) -> std::optional<QString> {
        asked.push_back({origin.toString(), msg, value});
        if (msg == "bridge") {
            return QStringLiteral("answer:") + value;
        }
        // Declines the prompt, which passes it on to the host's dialog.
        return std::nullopt;
    });
    server.page("/p", "<html><body>p</body></html>");
    ASSERT_TRUE(Load("/p"));

    EXPECT_EQ(RunScript(*page, "prompt('bridge', '{\"a\":1}')").toString(), "answer:{\"a\":1}");
    EXPECT_TRUE(host.dialogs.empty());
    // Not the answerer's: the host's box is queued and the page sees a cancel.
    EXPECT_TRUE(RunScript(*page, "prompt('Your name?', 'kim') === null").toBool());
    // One entry, from the second prompt; the bridge prompt was answered without reaching the host.
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].first, TJsDialogKind::Prompt);
    EXPECT_EQ(host.dialogs[0].second, "Your name?");
    // The answerer saw both prompts, the declined one included.
    ASSERT_EQ(asked.size(), 2u);
    // The origin is the server's root address, without the page's path /p.
    EXPECT_EQ(asked[0], (QStringList{server.url("/").toString(), "bridge", "{\"a\":1}"}));
}

TEST_F(WebPageTest, AlertReturnsAtOnceAndConfirmReturnsTheHostsAnswer) {
    server.page("/d", "<html><body>d</body></html>");
    ASSERT_TRUE(Load("/d"));
    EXPECT_EQ(RunScript(*page, "alert('hello'); 'after alert'").toString(), "after alert");
    // confirmAnswer starts as false, so this first confirm is declined. It is dialogs[1], between
    // the two entries checked below.
    EXPECT_FALSE(RunScript(*page, "confirm('sure?')").toBool());
    host.confirmAnswer = true;
    EXPECT_TRUE(RunScript(*page, "confirm('really?')").toBool());
    ASSERT_EQ(host.dialogs.size(), 3u);
    EXPECT_EQ(host.dialogs[0], std::make_pair(TJsDialogKind::Alert, QString("hello")));
    EXPECT_EQ(host.dialogs[2], std::make_pair(TJsDialogKind::Confirm, QString("really?")));
}

TEST_F(WebPageTest, ConsoleMessagesArriveWithTheirLine) {
    server.page("/c",
                "<html><body><script>\n\nconsole.log('three');\nnotAFunction();\n"
                "</script></body></html>");
    ASSERT_TRUE(Load("/c"));
    ASSERT_TRUE(WaitFor([&] { return host.console.size() >= 2; }));
    EXPECT_EQ(host.console[0], std::make_pair(QString("three"), 3));
    EXPECT_EQ(host.console[1].first, "Uncaught ReferenceError: notAFunction is not defined");
}

TEST_F(WebPageTest, BackNavigationIsRefusedAtTheGate) {
    server.page("/first", "<html><body>1</body></html>");
    server.page("/second", "<html><body>2</body></html>");
    ASSERT_TRUE(Load("/first"));
    ASSERT_TRUE(Load("/second"));
    // The script's own result does not matter; the attempt shows up in host.navigations.
    RunScript(*page, "history.back()");
    ASSERT_TRUE(WaitFor([&] {
        return !host.navigations.empty() &&
               host.navigations.back() == QWebEnginePage::NavigationTypeBackForward;
    }));
    // The condition never holds, so this just keeps the event loop running for a while. A back
    // navigation that got through would have time to change the address checked next.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(page->url().path(), "/second");
}

TEST_F(WebPageTest, WindowOpenAsksTheCreatorAndItsPageLoads) {
    std::vector<QWebEnginePage::WebWindowType> asked;
    std::unique_ptr<WebPage> popup;
    page->setWindowCreator([&](QWebEnginePage::WebWindowType type) {
        asked.push_back(type);
        // The test keeps ownership and hands out a plain pointer, so the popup must stay alive
        // while it loads.
        popup = std::make_unique<WebPage>(&profile);
        return popup.get();
    });
    server.page("/opener", "<html><body>o</body></html>");
    server.page("/popup", "<html><body>popup</body></html>");
    ASSERT_TRUE(Load("/opener"));
    RunScript(*page, "window.open('/popup', 'chat:1@0:i:0@1:2:3:4'); true");
    ASSERT_TRUE(WaitFor([&] { return popup && popup->url().path() == "/popup"; }));
    EXPECT_THAT(asked, ElementsAre(QWebEnginePage::WebBrowserTab));
    // The window name arrives unchanged, with its colons and at signs.
    EXPECT_EQ(RunScript(*popup, "window.name").toString(), "chat:1@0:i:0@1:2:3:4");
}

TEST_F(WebPageTest, ADeadRendererIsReportedAndThePageLoadsAgain) {
    server.page("/r", "<html><body>r</body></html>");
    ASSERT_TRUE(Load("/r"));
    const qint64 pid = page->renderProcessPid();
    // Checked before the kill, because a pid of 0 or below would signal whole groups of processes
    // instead of one.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return host.renderersGone == 1; }));
    // The same page object loads again, so a lost renderer does not make the page unusable.
    ASSERT_TRUE(Load("/r"));
    EXPECT_EQ(host.loadEnds.back(), std::make_pair(QString("/r"), 200));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
