// The log-in view's notice browser with real pages from a server on 127.0.0.1: what it logs,
// when the notice panel shows, and where a window the notice opens goes.

#include "uLoginNoticeBrowser.h"

#include "EventLoopWait.h"
#include "TestHttpServer.h"
#include "WebPage.h"

#include <QWebEngineProfile>

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>

namespace {

// Each test gets its own server and browser, and the browser's ports write into the fixture's
// members, where the tests read what happened.
class LoginNoticeBrowser : public ::testing::Test {
protected:
    LoginNoticeBrowser() {
        server.Routes().Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>Maintenance on Sunday</p>", "text/html");
        });
        // Markup around nothing but spaces, a tab, a line break and a no-break space: the page
        // loads well but has no text to show.
        server.Routes().Get("/blank", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p> \n&nbsp;\t</p>", "text/html");
        });
        server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<p>Not here</p>", "text/html");
        });
        // The address is relative, so the test also sees that it is resolved against the server
        // before it is handed out.
        server.Routes().Get("/opens", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<script>window.open('/elsewhere?a=1', '_blank');</script>notice",
                            "text/html");
        });
        server.Start();
        TLoginNoticeBrowser::Ports ports;
        // The ports capture this and write to the members below, so they must not be called after
        // those members are gone.
        ports.Log = [this](const QString& line) { log << line; };
        ports.ShowPanel = [this](bool shown) { panelShown = shown; };
        ports.OpenOutside = [this](const QUrl& url) { opened << url; };
        browser.emplace(QWebEngineProfile::defaultProfile(), ports);
        // The first blank page, before the test's own.
        EXPECT_TRUE(WaitFor([&] { return log.contains("NoticeLoadEnd : 0"); }));
        // Without this the start-up page's lines would stay in the log, and a test could take them
        // for its own.
        log.clear();
    }

    TestHttpServer server;
    QStringList log;
    // Three states: unset means the browser never asked, which differs from having asked to hide
    // the panel.
    std::optional<bool> panelShown;
    QList<QUrl> opened;
    // Declared last so that it is destroyed first, while the log and the other targets of its
    // ports still exist.
    std::optional<TLoginNoticeBrowser> browser;
};

TEST_F(LoginNoticeBrowser, ALoadedPageWithTextShowsThePanelABlankOneKeepsItOutOfSight) {
    const struct {
        const char* path;
        int status;
        std::optional<bool> shown;
    } cases[] = {{"/text", 200, true}, {"/blank", 200, false}, {"/missing", 404, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        // Back to unset, or the answer for the previous page would satisfy the wait for this one.
        panelShown.reset();
        browser->Page().load(server.Url(c.path));
        const QString end = QStringLiteral("NoticeLoadEnd : %1").arg(c.status);
        ASSERT_TRUE(WaitFor([&] { return log.contains(end); })) << log.join('\n').toStdString();
        EXPECT_EQ(log.first(), "NoticeLoadStart");
        if (c.shown) {
            // The panel is decided from the page's text, which may come after the load-end line,
            // so the log alone is not enough to wait for.
            EXPECT_TRUE(WaitFor([&] { return panelShown.has_value(); }));
        } else {
            // A condition that is never met uses up the whole wait, which gives a late and
            // unwanted panel call the time to show itself.
            WaitFor([] { return false; }, 300);
        }
        EXPECT_EQ(panelShown, c.shown);
    }
    EXPECT_FALSE(browser->View()->isEnabled());
    EXPECT_EQ(browser->View()->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(LoginNoticeBrowser, AnUnreachableServerIsALoadError) {
    // Port 1 normally has no listener, so the connection is refused and no HTTP status arrives.
    browser->Page().load(QUrl("http://127.0.0.1:1/text"));
    EXPECT_TRUE(WaitFor([&] { return !log.filter("NoticeLoadError : ").isEmpty(); }))
        << log.join('\n').toStdString();
    EXPECT_FALSE(panelShown.has_value());
}

TEST_F(LoginNoticeBrowser, AWindowTheNoticeOpensGoesToTheUsersBrowser) {
    browser->Page().load(server.Url("/opens"));
    ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); })) << log.join('\n').toStdString();
    // Comparing the whole list also proves that the window was reported once and that its query
    // was kept.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(server.Url("/elsewhere?a=1"))});
}

}  // namespace
