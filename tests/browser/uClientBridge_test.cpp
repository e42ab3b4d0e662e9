// The bridge as the client plugs it in: the main page and the page of another browser.

#include "uClientBridge.h"
#include "BridgeTestPage.h"
#include "TestWebServer.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QWebEngineProfile>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The client is declared after the events object it points to. Pages are locals of the test
// bodies, so they are gone before the client, the events and the list of forwarded calls are
// destroyed.
class ClientBridge : public ::testing::Test {
protected:
    void SetUp() override {
        server.page("/main.html", "<html><body>main</body></html>");
        server.page("/next.html", "<html><body>next</body></html>");
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.Homepage = server.url("/").toString();
        // Forwarded calls are recorded instead of carried out, so a test can compare both their
        // number and their arguments.
        client.Bridge().SetForwardedExecutor([this](const TBridgeMessage& m) { forwarded << m; });
    }

    TestWebServer server;
    BridgeTestEvents events;
    QWidget mainWindow;
    TClientBridge client{QWebEngineProfile::defaultProfile(), &events};
    QList<TBridgeMessage> forwarded;
};

TEST_F(ClientBridge, AForwardedCallMadeWhileThePageUnloadsStillArrivesOnce) {
    WebPage page(QWebEngineProfile::defaultProfile());
    client.AttachMain(&page, &mainWindow);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);
    // The listener runs while the document is being left, when an ordinary answer could come too
    // late. It makes one bridge call and writes one console line of its own, so the test can tell
    // the two apart.
    RunScript(page,
              "window.addEventListener('pagehide', function () {"
              " pcFuncSetClientCode('left'); console.log('page line'); }); true");
    // Leaving main.html is what sets off the pagehide listener.
    LoadAndWait(page, server.url("/next.html"));
    ASSERT_TRUE(WaitFor([&] { return !forwarded.isEmpty(); }));
    const TBridgeMessage expected{"pcFuncSetClientCode", {QStringLiteral("left")}};
    // Comparing the whole list checks the count as well: a call delivered by two roads would show
    // as two entries.
    EXPECT_EQ(forwarded, (QList<TBridgeMessage>{expected}));
    // The call's line is taken out; the page's own lines still reach the host.
    ASSERT_TRUE(WaitFor([&] { return events.consoleLines.contains("page line"); }));
    // The bridge tags its own console lines with the marker, so a line holding it would mean that
    // bridge traffic had leaked to the host.
    for (const QString& line : events.consoleLines) {
        EXPECT_FALSE(line.contains(client.Bridge().Marker())) << line.toStdString();
    }
}

TEST_F(ClientBridge, OnlyTheTopPageCallsTheOneWayRoad) {
    server.page("/leaving.html",
                "<html><body><script>addEventListener('pagehide', function () {"
                " pcFuncSetClientCode('frame'); });</script></body></html>");
    WebPage page(QWebEngineProfile::defaultProfile());
    client.AttachMain(&page, &mainWindow);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);
    // A frame of the application's own origin that goes away: its prompt() is blocked and its
    // call is lost rather than carried on.
    RunScript(page,
              "var f = document.createElement('iframe'); f.src = '/leaving.html';"
              "document.body.appendChild(f); true");
    // The frame must have the bridge function before it is sent away. Otherwise its pagehide
    // handler would fail for want of the function, and the empty list at the end would prove
    // nothing.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(page, "typeof f.contentWindow.pcFuncSetClientCode").toString() ==
               "function";
    }));
    RunScript(page, "f.src = '/next.html'; true");
    // Once the frame shows "next", leaving.html has been replaced and its handler has had its
    // turn.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(page, "f.contentDocument.body.textContent").toString() == "next";
    }));
    // The condition is never true, so this waits out its whole limit and gives a late call time to
    // arrive before the list is checked.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(forwarded.isEmpty());
}

TEST_F(ClientBridge, AnotherBrowsersPageAnswersAtOnceButCarriesNothingOut) {
    WebPage page(QWebEngineProfile::defaultProfile());
    client.AttachOther(&page);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);
    // Both calls get an answer in the page, and pcFuncLogout() even reports true, yet the list
    // below has to stay empty: the answer does not show that anything was forwarded.
    EXPECT_EQ(EvalJson(page, "[pcFuncGetClientType(), pcFuncLogout()]"), R"(["pc",true])");
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(forwarded.isEmpty());
}

TEST_F(ClientBridge, AddressesThatArriveAfterThePageWasMadeBindTheNextDocument) {
    // This clears the Homepage that SetUp stored, so the page is attached while no application
    // address is known.
    ProductUrlInfo = TProductUrlInfo{};
    WebPage page(QWebEngineProfile::defaultProfile());
    client.AttachMain(&page, &mainWindow);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);
    // typeof gives "undefined" for a missing name, where calling the function would throw.
    EXPECT_EQ(EvalJson(page, "typeof pcFuncIsLogOn"), R"("undefined")");
    // The page is not attached again: the new address counts from the next document on, here
    // next.html.
    ProductUrlInfo.NemrixRoot = server.url("/").toString();
    ASSERT_EQ(LoadAndWait(page, server.url("/next.html")), true);
    EXPECT_EQ(EvalJson(page, "pcFuncGetClientType()"), R"("pc")");
}

TEST_F(ClientBridge, TheScreenListStartsWithTheDisplays) {
    WebPage page(QWebEngineProfile::defaultProfile());
    client.AttachMain(&page, &mainWindow);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);
    // The call returns what the callback returns, so the first field of the first entry can be
    // read in one expression.
    EXPECT_EQ(EvalJson(page, "pcFuncGetScreenMediaList(function (l) { return l[0][0]; })"),
              R"("screen:0")");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
