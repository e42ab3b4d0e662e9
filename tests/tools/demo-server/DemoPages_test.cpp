// The demo web application in a real browser page on a private display: the log-in road walked by
// the page itself, the user shown, the values of bound functions listed, callbacks logged, popups
// opened by name.
#include <gtest/gtest.h>

#include "EventLoopWait.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <filesystem>
#include <memory>
#include <optional>

#include "DemoServerProcess.h"
#include "LoginFormForTest.h"
#include "XvfbTestMain.h"

namespace {

using demoservertest::DemoServerProcess;

// A page that keeps the popups it is asked for.
class RecordingPage : public QWebEnginePage {
public:
    explicit RecordingPage(QWebEngineProfile* profile) : QWebEnginePage(profile) {}
    // Owned here, so popups live as long as the page that opened them. They are of the same class
    // and keep their own popups in turn.
    std::vector<std::unique_ptr<RecordingPage>> popups;

protected:
    QWebEnginePage* createWindow(WebWindowType) override {
        // The engine gets a bare pointer while the vector keeps ownership; the unique_ptr lets the
        // vector grow without moving a page. Sharing the profile gives the popup the opener's
        // cookies and so its log-in.
        popups.push_back(std::make_unique<RecordingPage>(profile()));
        return popups.back().get();
    }
};

// Qt WebEngine answers through signals and callbacks; the helpers here wait for those with
// WaitFor(), so that a test reads as plain steps.
class DemoPages : public testing::Test {
protected:
    // False means either a failed load or one that did not finish while WaitFor() waited.
    bool load(QWebEnginePage& page, const QWebEngineHttpRequest& request) {
        std::optional<bool> finished;
        const auto connection =
            QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { finished = ok; });
        page.load(request);
        WaitFor([&] { return finished.has_value(); });
        // The slot writes to a local variable, so it must be gone before this function returns: a
        // later load of the same page would emit the signal again.
        QObject::disconnect(connection);
        return finished.value_or(false);
    }
    QString run(QWebEnginePage& page, const QString& script) {
        std::optional<QVariant> result;
        page.runJavaScript(script, [&](const QVariant& value) { result = value; });
        WaitFor([&] { return result.has_value(); });
        // The marker tells a script that never answered from one whose result is empty.
        return result.value_or(QVariant(QStringLiteral("<no answer>"))).toString();
    }
    QString text(QWebEnginePage& page, const char* selector) {
        // A selector that matches nothing gives an empty text instead of a script error. The
        // selector is put between single quotes, so it must not contain one.
        return run(page, QStringLiteral("(document.querySelector('%1') || {}).textContent || ''")
                             .arg(QLatin1String(selector)));
    }
    QUrl address(const QString& path) const {
        return QUrl(QString::fromStdString(server_.baseUrl()) + path);
    }
    // Logs in the way the client does: the form posted in the page's own main frame.
    void logIn(QWebEnginePage& page) {
        // Posted as a page load, so the session cookie lands in the profile and later loads with
        // that profile are logged on.
        QWebEngineHttpRequest post(address(QStringLiteral("/nemrix/loginProcess")),
                                   QWebEngineHttpRequest::Post);
        post.setHeader("Content-Type", "application/x-www-form-urlencoded");
        post.setPostData(QByteArray::fromStdString(
            demoservertest::formBody(demoservertest::loginFields("DEMO", "demo", "demo1234"))));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(load(page, post));
        // A finished load says only that something was answered. The JSON reply is now the page's
        // document, so its text is read to see whether the log-in succeeded; the match expects no
        // spaces around the colon.
        std::optional<QString> reply;
        page.toPlainText([&](const QString& text) { reply = text; });
        WaitFor([&] { return reply.has_value(); });
        ASSERT_TRUE(reply && reply->contains(QLatin1String("\"RESULT\":\"SUCCESS\"")))
            << reply->toStdString();
    }

    // Declared before the profile and so destroyed after it. The pages are locals of the tests and
    // go before both, as Qt WebEngine requires a profile to outlive its pages.
    DemoServerProcess server_;
    QWebEngineProfile profile_;  // off the record: cookies live with the test
};

TEST_F(DemoPages, MainPageShowsTheUserAndLogsCallbacks) {
    RecordingPage page(&profile_);
    logIn(page);
    ASSERT_TRUE(load(page, QWebEngineHttpRequest(address(QStringLiteral("/nemrix/pc/main")))));
    // Polled, because loadFinished does not wait for what the page's scripts still fetch.
    EXPECT_TRUE(WaitFor([&] { return text(page, "#user").contains(QStringLiteral("DEMO.demo")); }))
        << text(page, "#user").toStdString();
    EXPECT_TRUE(text(page, "#user").contains(QStringLiteral("데모 사용자")));
    EXPECT_TRUE(text(page, "#bridge-state").startsWith(QStringLiteral("No client functions")));

    // The name holds a double quote on purpose: the log has to show it escaped.
    run(page, QStringLiteral("window.onActiveWindow('chat:1\"x', true);"
                             "window.onWorkAfterLoadedMain();"));
    const QString log = text(page, "#callback-log");
    EXPECT_TRUE(log.contains(QStringLiteral("onActiveWindow(\"chat:1\\\"x\", true)")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("onWorkAfterLoadedMain()")));
    // Nothing is bound in this test, so the button has to log that instead of failing.
    run(page, QStringLiteral("document.querySelector('#forwarded button').click();"));
    EXPECT_TRUE(
        text(page, "#callback-log").contains(QStringLiteral("pcFuncFlashWindow is not bound")));

    // Up to here the page had no widget; it needs a shown view to be painted.
    QWebEngineView view;
    view.setPage(&page);
    view.resize(720, 900);
    view.show();
    QImage shot;
    // Looks at every eighth pixel in both directions and stops at the first that is not opaque
    // white. An empty grab skips the loops and counts as unpainted. The last grab stays in shot,
    // which is the picture saved below.
    const auto painted = [&] {
        shot = view.grab().toImage();
        for (int y = 0; y < shot.height(); y += 8) {
            for (int x = 0; x < shot.width(); x += 8) {
                if (shot.pixel(x, y) != 0xffffffff) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(painted, 30000));
    // QImage::save() does not create folders.
    std::filesystem::create_directories(NEMRIX_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(NEMRIX_SCREENSHOT_DIR "/demo-server-main-page.png")));
    // Detaches the page, a local that the view does not own, before either is destroyed.
    view.setPage(nullptr);
}

TEST_F(DemoPages, BoundFunctionsAreListedWithTheirValues) {
    // A stand-in for the client's functions: only what the page shows is checked here.
    QWebEngineScript bridge;
    // At document creation the functions are there before the page's own scripts look for them,
    // and only in the main world can those scripts see them.
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setSourceCode(QStringLiteral(
        "window.pcFuncIsLogOn = () => true;"
        "window.pcFuncGetCaption = (name) => 'caption of ' + name;"
        "window.pcFuncGetZoomLevel = () => { throw new Error('no zoom'); };"
        "window.pcFuncFlashWindow = (name, on) => name === 'app-main:0' && on === true;"));
    // Added to the profile before the page loads, so that the load below already runs it.
    profile_.scripts()->insert(bridge);
    RecordingPage page(&profile_);
    // No log-in comes first: this page is served without a session.
    ASSERT_TRUE(
        load(page, QWebEngineHttpRequest(address(QStringLiteral("/nemrix/loginpc?lang=1042")))));
    EXPECT_TRUE(text(page, "#bridge-state").startsWith(QStringLiteral("The client has bound")));
    const QString values = text(page, "#immediate-values");
    // textContent joins neighbouring elements without a gap, so call and value run together. The
    // checks cover a returned value, a thrown error and a function that is not bound.
    EXPECT_TRUE(values.contains(QStringLiteral("pcFuncIsLogOn()true"))) << values.toStdString();
    EXPECT_TRUE(values.contains(
        QStringLiteral("pcFuncGetCaption(\"app-main:0\")\"caption of app-main:0\"")));
    EXPECT_TRUE(values.contains(QStringLiteral("pcFuncGetZoomLevel()threw Error: no zoom")));
    EXPECT_TRUE(values.contains(QStringLiteral("pcFuncGetAppVersion()not bound")));
    run(page, QStringLiteral("document.querySelector('#forwarded button').click();"));
    EXPECT_TRUE(
        text(page, "#callback-log")
            .contains(QStringLiteral("pcFuncFlashWindow(\"app-main:0\", true) returned true")))
        << text(page, "#callback-log").toStdString();
}

TEST_F(DemoPages, PopupsOpenByWindowNameAndKnowTheirName) {
    RecordingPage page(&profile_);
    logIn(page);
    ASSERT_TRUE(load(page, QWebEngineHttpRequest(address(QStringLiteral("/nemrix/pc/main")))));
    run(page, QStringLiteral("document.querySelector('#popups button').click();"));
    // The click only asks for a window; the engine calls createWindow() later, from the event
    // loop.
    ASSERT_TRUE(WaitFor([&] { return !page.popups.empty(); }));
    RecordingPage& popup = *page.popups.front();
    const QString name = QStringLiteral("chat:demo-1@0:0:0@384:562:250:300");
    // The popup shows its own name, so equality means that the whole string, separators included,
    // survived window.open().
    EXPECT_TRUE(WaitFor([&] { return text(popup, "#window-name") == name; }))
        << text(popup, "#window-name").toStdString();
    EXPECT_EQ(popup.url().path(), QStringLiteral("/nemrix/web/popup.html"));
    EXPECT_TRUE(text(page, "#callback-log").contains(QStringLiteral("window.open(\"") + name));
}

}  // namespace

// A main of its own instead of GoogleTest's, because the views need a display and a QApplication
// before the first test runs.
int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv);
}
