/*
 * Checks how a page's call, JSON text with the function's name under "f" and its arguments under
 * "a", is read and repacked for forwarding. ParseBridgeCall yields nothing when the text does not
 * fit the function table, and PackForwarded turns a parsed call into the message the executor
 * gets. The backslash helpers are also tested alone, since paths change form on the way.
 */
#include "uBridgeCall.h"

#include <gtest/gtest.h>

namespace {

// Stays empty when parsing fails, so a rejected call shows up as a mismatch instead of reading an
// empty optional.
std::optional<TBridgeMessage> Pack(const char* call) {
    const auto parsed = ParseBridgeCall(QString::fromUtf8(call));
    if (!parsed) {
        return std::nullopt;
    }
    return PackForwarded(*parsed);
}

}  // namespace

TEST(BridgeCall, OnlyCallsMatchingTheTableAreRead) {
    struct Case {
        const char* text;
        bool read;
    };
    // Arguments are matched by number and type without conversion. An integer must be whole and
    // fit 32 signed bits: 2147483647 passes and 2147483648 does not, nor do "110" or true. Null
    // does not count as an object, and names are case-sensitive.
    const Case cases[] = {
        {R"({"f":"pcFuncIsLogOn","a":[]})", true},
        {R"({"f":"pcFuncIsLogOn","a":[1]})", false},
        {R"({"f":"pcFuncSetZoomLevel","a":[110]})", true},
        {R"({"f":"pcFuncSetZoomLevel","a":[1.5]})", false},
        {R"({"f":"pcFuncSetZoomLevel","a":[2147483647]})", true},
        {R"({"f":"pcFuncSetZoomLevel","a":[2147483648]})", false},
        {R"({"f":"pcFuncSetZoomLevel","a":[-2147483648]})", true},
        {R"({"f":"pcFuncSetZoomLevel","a":["110"]})", false},
        {R"({"f":"pcFuncSetZoomLevel","a":[true]})", false},
        {R"({"f":"pcFuncSocketIOError","a":[1,2,{}]})", true},
        {R"({"f":"pcFuncSocketIOError","a":[1,2,null]})", false},
        {R"({"f":"pcFuncFlashWindow","a":["x",1]})", false},
        {R"({"f":"pcfuncislogon","a":[]})", false},
        {R"({"f":"toString","a":[]})", false},
        {R"({"a":[]})", false},
        {R"({"f":"pcFuncIsLogOn"})", false},
        {R"(["pcFuncIsLogOn"])", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseBridgeCall(QString::fromUtf8(c.text)).has_value(), c.read) << c.text;
    }
    // The argument alone has MaxBridgeCallChars characters, so the JSON around it pushes the text
    // over that length.
    const QString huge = QStringLiteral(R"({"f":"pcFuncProductName","a":["%1"]})")
                             .arg(QString(MaxBridgeCallChars, u'x'));
    EXPECT_FALSE(ParseBridgeCall(huge).has_value());
}

TEST(BridgeCall, ForwardedCallsTravelInTheFormsTheExecutorReads) {
    struct Case {
        const char* call;
        TBridgeMessage message;
    };
    // Forms differ by function: SetAppLockSimple gets true as text, while FlashWindowMainForm
    // keeps a real bool behind an added window name. PasteClipboardImage loses its object
    // argument. In OpenShellWithParam only the path is halved: two backslashes in "a\\b" become
    // one, while the parameter keeps both of its own.
    const Case cases[] = {
        {R"({"f":"pcFuncSetAppLockSimple","a":[true]})",
         {"pcFuncSetAppLockSimple", {QString("true")}}},
        {R"({"f":"pcFuncCancelFileDownload","a":[-1]})",
         {"pcFuncCancelFileDownload", {QString("-1")}}},
        {R"({"f":"pcFuncFlashWindowMainForm","a":[false]})",
         {"pcFuncFlashWindowMainForm", {QString("app-main:0"), false}}},
        {R"({"f":"pcFuncPasteClipboardImage","a":["chat:1",{}]})",
         {"pcFuncPasteClipboardImage", {QString("chat:1")}}},
        // three backslashes: the pair becomes one, the odd one stays
        {R"({"f":"pcFuncSelectFileInFolder","a":["a\\\\\\b"]})",
         {"pcFuncSelectFileInFolder", {QString("a\\\\b")}}},
        {R"({"f":"pcFuncOpenShellWithParam","a":["a\\\\b","c\\\\d"]})",
         {"pcFuncOpenShellWithParam", {QString("a\\b"), QString("c\\\\d")}}},
        {R"({"f":"pcFuncShowBalloonTrayIcon","a":["hi",2]})",
         {"pcFuncShowBalloonTrayIcon", {QString("hi"), qint32(2)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pack(c.call), c.message) << c.call;
    }
}

TEST(BridgeCall, PathListsDoubleAndPathArgumentsHalveBackslashes) {
    EXPECT_EQ(DoubleBackslashes(QStringLiteral("C:\\a\\b")), QStringLiteral("C:\\\\a\\\\b"));
    EXPECT_EQ(HalveBackslashPairs(QStringLiteral("C:\\\\a\\\\b")), QStringLiteral("C:\\a\\b"));
    // A single backslash has no partner and stays, so a path already in its plain form is not
    // damaged.
    EXPECT_EQ(HalveBackslashPairs(QStringLiteral("C:\\a")), QStringLiteral("C:\\a"));
}
