/*
 * Checks the conversion of text to a script literal, first against exact output, then by running
 * the literal in a page and comparing what comes back.
 */
#include "JsString.h"
#include "BrowserTestSupport.h"

#include <QApplication>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

TEST(JsString, EscapesWhatWouldEndOrBreakTheLiteral) {
    // The quotes are part of the result, so callers add none of their own.
    EXPECT_EQ(JsString(""), "\"\"");
    EXPECT_EQ(JsString("app-main:0"), "\"app-main:0\"");
    EXPECT_EQ(JsString("a\"b\\c\r\nd"), "\"a\\\"b\\\\c\\r\\nd\"");
    // U+2028 ends a line in older script engines, which would break the literal.
    EXPECT_EQ(JsString(QString::fromUtf16(u"\u2028\t\u0001")), "\"\\u2028\\u0009\\u0001\"");
    EXPECT_EQ(JsBool(true), "true");
    EXPECT_EQ(JsBool(false), "false");
}

// What the page's script engine reads back is exactly the text, whatever it holds.
TEST(JsString, ThePageReadsBackTheSameText) {
    QWebEnginePage page;
    page.setHtml("<html><body></body></html>");
    const QStringList texts = {
        "plain",
        "quote \" and ' and backslash \\ at the end\\",
        "lines\r\nand\nmore\r",
        "\"); alert('x'); (\"",
        "</script><script>alert(1)</script>",
        QString::fromUtf16(u"제플로 \u2028\u2029 \U0001F600 \u0000 nul"),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(RunScript(page, JsString(text)).toString(), text) << text.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Web engine pages need a living application object, so it is made before the tests run.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
