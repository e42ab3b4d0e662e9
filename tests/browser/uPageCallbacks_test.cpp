// Page callbacks reach a real page with every text exactly as it was.

#include "uPageCallbacks.h"
#include "BridgeTestPage.h"
#include "TestWebServer.h"

#include <QApplication>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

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
    QWebEnginePage page(QWebEngineProfile::defaultProfile());
    TPageCallbacks callbacks;
    callbacks.Call("onStartMultiDownloadFile", {QString("x")});  // no page yet
    callbacks.SetMainPage(&page);
    ASSERT_EQ(LoadAndWait(page, server.url("/main.html")), true);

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
    callbacks.Call("noSuchFunction", {QString("x")});
    ASSERT_TRUE(
        WaitFor([&] { return RunScript(page, "window.got.length").toInt() == texts.size(); }));
    const QVariantList got = RunScript(page, "window.got").toList();
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(got[i].toList().value(0).toString(), texts[i]) << i;
    }
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
