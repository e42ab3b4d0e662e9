// Page callbacks reach a real page of the web application with every text exactly as it was,
// and never a document of another origin.

#include "uPageCallbacks.h"
#include "BridgeTestPage.h"
#include "TestWebServer.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

// Texts are quoted, while numbers and booleans stand bare. 5000000000 does not fit in 32 bits and
// has to appear in full, without an exponent.
TEST(PageCallbacks, TheStatementHasTheFixedForm) {
    EXPECT_EQ(BuildPageCallback("onWorkAfterLoadedMain", {}), "window.onWorkAfterLoadedMain();");
    EXPECT_EQ(BuildPageCallback("onDownloadUpdated", {QString("chat:1"), qint64(5000000000), true}),
              R"(window.onDownloadUpdated("chat:1",5000000000,true);)");
}

TEST(PageCallbacks, TextsReachThePageUnchanged) {
    TestWebServer server;
    server.page("/main.html",
                "<html><body><script>window.got = [];"
                "window.onStartMultiDownloadFile = function (a, b) {"
                " window.got.push([a, b]); };</script></body></html>");
    ProductUrlInfo.NemrixRoot = server.url("/").toString();
    QWebEnginePage page(QWebEngineProfile::defaultProfile());
    TPageCallbacks callbacks;
    // With no page set the call is dropped, not kept for later: the first entry read back below
    // has to be texts[0], not "x".
    callbacks.Call("onStartMultiDownloadFile", {QString("x")});  // no page yet
    callbacks.SetMainPage(&page);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);

    // Each text would break a carelessly built script in its own way: quotes, backslashes, line
    // ends, the Unicode line separators, a closing script tag. The NUL is added as a QChar because
    // a C string literal would end at it.
    const QStringList texts{
        "chat:\"1\"",
        "C:\\Users\\a b\\x.txt",
        "line\r\nbreak\n",
        "\u2028\u2029",
        QString(QChar(0)) + "nul",
        "한국어 '따옴표'",
        "</script><b>",
        "",
    };
    for (const QString& text : texts) {
        callbacks.Call("onStartMultiDownloadFile", {text, QString("/home/u")});
    }
    // A function the page does not define must leave no entry and must not disturb the calls
    // around it.
    callbacks.Call("noSuchFunction", {QString("x")});
    ASSERT_TRUE(
        WaitFor([&] { return RunScript(page, "window.got.length").toInt() == texts.size(); }));
    // The entries stand in the order of the calls, so each is compared with the text of the same
    // index.
    const QVariantList got = RunScript(page, "window.got").toList();
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(got[i].toList().value(0).toString(), texts[i]) << i;
    }
}

TEST(PageCallbacks, ADocumentOfAnotherOriginGetsNone) {
    TestWebServer server;
    // Another origin on the same server, which even fakes what a page could fake.
    const std::string page_ =
        "<html><body><script>window.got = [];"
        "window.onDownloadUpdated = function (a) { window.got.push(a); };"
        "Object.defineProperty(window, 'origin', {value: %ORIGIN%});"
        "</script></body></html>";
    // The application's origin is the server under the address 127.0.0.1. The page is first loaded
    // as localhost on the same port, which is another origin because hosts are compared by name,
    // not by where they lead.
    ProductUrlInfo.NemrixRoot = server.url("/").toString();
    const QString app = QStringLiteral("'http://127.0.0.1:%1'").arg(server.port());
    // The page overrides window.origin with the application's origin, so a check that believed
    // that property would let the call through.
    server.page("/main.html", QString::fromStdString(page_).replace("%ORIGIN%", app).toStdString());
    QWebEnginePage page(QWebEngineProfile::defaultProfile());
    TPageCallbacks callbacks;
    callbacks.SetMainPage(&page);
    const QUrl foreign(QStringLiteral("http://localhost:%1/main.html").arg(server.port()));
    ASSERT_EQ(LoadAndWait(page, foreign), true);
    callbacks.Call("onDownloadUpdated", {QString("/home/u/secret.txt")});
    // The document checks again: the script arriving after a navigation away runs nothing.
    page.runJavaScript(
        GuardedPageScript("window.onDownloadUpdated('late');",
                          {QStringLiteral("http://127.0.0.1:%1").arg(server.port())}));
    // This unguarded script is sent last. Scripts sent to one page run in order, so once "marker"
    // has arrived the two earlier calls would have shown up too, and the list must hold nothing
    // else.
    page.runJavaScript("window.onDownloadUpdated('marker');");
    ASSERT_TRUE(WaitFor([&] { return RunScript(page, "window.got.length").toInt() > 0; }));
    EXPECT_EQ(RunScript(page, "window.got").toStringList(), QStringList{"marker"});

    // The same page on the application's origin gets the call.
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);
    // The new document starts with an empty list, so a single "ok" shows that the refusals came
    // from the origin and not from a broken callback.
    callbacks.Call("onDownloadUpdated", {QString("ok")});
    ASSERT_TRUE(WaitFor([&] { return RunScript(page, "window.got.length").toInt() > 0; }));
    EXPECT_EQ(RunScript(page, "window.got").toStringList(), QStringList{"ok"});
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
