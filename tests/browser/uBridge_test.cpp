// The bridge in a real page served on 127.0.0.1: values inside the call, argument checks,
// forwarded calls in order, and frames of other origins refused.

#include "uBridge.h"
#include "BridgeTestPage.h"
#include "TestWebServer.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

// Has no script of its own; the test reaches into this frame from the parent to see what is bound
// there.
const std::string kInner = "<html><body>inner</body></html>";
// Reports to its parent what it sees of the bridge and what a call through prompt with the
// marker named in its address gets.
const std::string kCross = R"(<html><body><script>
var m = new URLSearchParams(location.search).get('m');
var forged = prompt(m, '{"f":"pcFuncGetClientType","a":[]}');
parent.postMessage(JSON.stringify({bound: typeof window.pcFuncIsLogOn, forged: forged}), '*');
</script></body></html>)";

// On the application's address but sandboxed (an opaque origin): reports what it sees and
// tries a forwarded call, which its blocked prompt() would send the one-way road.
const std::string kSandboxed = R"(<html><body><script>
var bound = typeof window.pcFuncCloseForm;
if (bound === 'function') { pcFuncCloseForm('sandboxed'); }
parent.postMessage(JSON.stringify({bound: bound, origin: self.origin}), '*');
</script></body></html>)";
// One bridge and one loaded page serve the whole suite, while SetUp renews the native state for
// each test. The page is not reloaded in between, so whatever a script leaves behind, such as
// added frames, message listeners or window.report, is still there in later tests. Scripts go
// through js(), which gives the result as JSON text, so a string arrives with its quotes and a
// missing value as undefined.
class BridgeInPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(dir.isValid());
        const QByteArray root = dir.path().toUtf8();
        // Set before the bridge is created, with both paths in the suite's temporary folder.
        // setenv copies the text, so the temporary strings may go at once.
        setenv("NEMRIX_HKCU_PATH", root + "/HKCU.db", 1);
        setenv("NEMRIX_HKLM_PATH", root + "/HKLM.db", 1);
        // Has the same host as app but another port, which is enough to make it a different
        // origin.
        other = new TestWebServer;
        other->page("/cross.html", kCross);
        app = new TestWebServer;
        app->page("/app.html",
                  "<html><body><iframe id='same' src='/inner.html'></iframe></body></html>");
        app->page("/inner.html", kInner);
        app->page("/sandboxed.html", kSandboxed);
        ProductUrlInfo = TProductUrlInfo{};
        // Has to be in place before the bridge is made and attached, so that the app server's
        // origin is the one served. Plain http is accepted here because the address is loopback.
        ProductUrlInfo.NemrixRoot = app->url("/").toString();
        bridge = new TBridge;
        page = new WebPage(QWebEngineProfile::defaultProfile());
        page->setEventHost(&events);
        // The bridge answers the page's prompt() calls through this function. It is installed
        // before the first load, so the document's functions can work from the start.
        page->setPromptAnswerer(bridge->Attach(page));
        ASSERT_EQ(LoadAndWait(*page, app->url("/app.html")), true);
    }
    static void TearDownTestSuite() {
        // The page goes first, since its answerer comes from the bridge; the servers follow once
        // nothing can ask them any more.
        delete page;
        delete bridge;
        delete app;
        delete other;
    }
    void SetUp() override {
        MyInfo = TMyInfo{};
        AppInfo.LocalAppDataPath = dir.path() + u'/';
        // Drops the previous test's host, whose callbacks may refer to local variables that no
        // longer exist.
        bridge->SetHost({});
        forwarded.clear();
        // The lambda holds this test's fixture object, and each test has a new one, so the
        // executor is replaced every time.
        bridge->SetForwardedExecutor([this](const TBridgeMessage& m) { forwarded << m; });
    }

    static QString js(const QString& script) { return EvalJson(*page, script); }

    static inline QTemporaryDir dir;
    static inline TestWebServer* app = nullptr;
    static inline TestWebServer* other = nullptr;
    static inline TBridge* bridge = nullptr;
    static inline BridgeTestEvents events;
    static inline WebPage* page = nullptr;
    // Not static, unlike the page and the bridge: each test starts with an empty list.
    QList<TBridgeMessage> forwarded;
};

TEST_F(BridgeInPage, ImmediateFunctionsAnswerTheNativeStateWithinTheCall) {
    MyInfo.LoginState = lsLoggingIn;
    MyInfo.DeviceID = QStringLiteral("dev-1");
    MyInfo.UseNotify = false;
    MyInfo.UseNotifyAlarmEx03 = true;
    MyInfo.UseNotifyTalkNewMessage = true;
    MyInfo.IsTalkContentPreview = true;
    MyInfo.ZoomLevel = 125;
    // A login in progress does not count as logged on. With UseNotify off, the alarm function
    // answers false although its own flag is set, while the content preview keeps its true. A
    // function passes as an object argument for the last call.
    EXPECT_EQ(js("[pcFuncIsLogOn(), pcFuncGetClientType(), pcFuncGetDeviceId(), "
                 "pcFuncGetUseNotifyAlarmEx03(), pcFuncGetIsTalkContentPreview(), "
                 "pcFuncGetZoomLevel(), pcFuncGetAttachFileFullPath(function(){})]"),
              R"([false,"pc","dev-1",false,true,125,""])");
    MyInfo.LoginState = lsAuthenticated;
    // The value is used directly in a condition, so it has to be there when the call returns.
    EXPECT_EQ(js("(function(){ if (pcFuncIsLogOn()) return 'on'; return 'off'; })()"), R"("on")");
}

// A rejected call shows the page undefined, with no exception, and must leave the native state
// alone. The last entry checks that names are case-sensitive.
TEST_F(BridgeInPage, CallsThatDoNotMatchTheTableGiveUndefinedAndChangeNothing) {
    const char* calls[] = {
        "pcFuncIsLogOn(1)",                // one argument too many
        "pcFuncSetValueViewNewTalk(1.5)",  // not an integer
        "pcFuncSetValueViewNewTalk(-0)",   // V8 does not take -0 as an integer
        "pcFuncSetValueViewNewTalk(2147483648)",
        "pcFuncSetValueViewNewTalk('1')",
        "pcFuncGetAttachFileFullPath(null)",  // null is no object
        "pcFuncSetFileDialogFiles('a')",      // bound, never handled
        "typeof pcfuncislogon === 'undefined' ? undefined : 1",
    };
    for (const char* call : calls) {
        EXPECT_EQ(js(QString::fromLatin1(call)), "undefined") << call;
    }
    // SetUp cleared this field, so a 0 shows that none of the refused setter calls above touched
    // it.
    EXPECT_EQ(MyInfo.TalkViewPopupCFP, 0);
    // The function exists in the page even though calling it gives undefined.
    EXPECT_EQ(js("typeof pcFuncSetFileDialogFiles"), R"("function")");
}

TEST_F(BridgeInPage, OnlyTheTwoWritablePropertiesCanBeReplaced) {
    // The function is not in strict mode, so assigning to a read-only property is ignored instead
    // of throwing.
    EXPECT_EQ(js("(function(){ window.pcFuncIsLogOn = 1; window.pcFuncGetScreenMediaList = 2;"
                 " return [typeof pcFuncIsLogOn, typeof pcFuncGetScreenMediaList]; })()"),
              R"(["function","number"])");
    // Loads a fresh document, because the replaced function would otherwise stay a number and
    // break the later screen list test.
    LoadAndWait(*page, app->url("/app.html"));
}

TEST_F(BridgeInPage, ForwardedCallsAnswerTrueAtOnceAndRunLaterInArrivalOrder) {
    // Takes the place of SetUp's executor and also applies the zoom, so the test sees a forwarded
    // call take effect. Index 0 is the text form; anything else would leave -1.
    bridge->SetForwardedExecutor([this](const TBridgeMessage& m) {
        forwarded << m;
        if (m.Name == u"pcFuncSetZoomLevel") {
            MyInfo.ZoomLevel =
                m.Args.at(0).index() == 0 ? std::get<QString>(m.Args[0]).toInt() : -1;
        }
    });
    // Within this raw string, four backslashes in the script are two in the JavaScript value. The
    // path is halved to C:\dir\a.exe, while the parameter keeps both.
    EXPECT_EQ(js(R"([pcFuncSetZoomLevel(110), pcFuncSetAppLock(false),
                     pcFuncFlashWindowMainForm(true), pcFuncSocketIOError(1, 2, {a: 1}),
                     pcFuncOpenShellWithParam('C:\\\\dir\\\\a.exe', '-x \\\\y'),
                     pcOpenSettingForm()])"),
              "[true,true,true,true,true,true]");
    // The page had its answers before the executor ran, so the messages have to be waited for.
    ASSERT_TRUE(WaitFor([&] { return forwarded.size() == 6; }));
    // Zoom and lock travel as text, but the flash call keeps a bool and the socket error its
    // integers. That call's object argument is left out.
    const QList<TBridgeMessage> expected{
        {"pcFuncSetZoomLevel", {QStringLiteral("110")}},
        {"pcFuncSetAppLock", {QStringLiteral("false")}},
        {"pcFuncFlashWindowMainForm", {QStringLiteral("app-main:0"), true}},
        {"pcFuncSocketIOError", {qint32(1), qint32(2)}},
        {"pcFuncOpenShellWithParam",
         {QStringLiteral("C:\\dir\\a.exe"), QStringLiteral("-x \\\\y")}},
        {"pcOpenSettingForm", {}},
    };
    EXPECT_EQ(forwarded, expected);
    EXPECT_EQ(MyInfo.ZoomLevel, 110);
}

TEST_F(BridgeInPage, SameOriginFramesAreBoundOtherOriginsAndBlankFramesAreNot) {
    EXPECT_EQ(js("document.getElementById('same').contentWindow.pcFuncGetClientType()"), R"("pc")");
    // A frame of another origin that even knows the marker is refused by the native side.
    js(QStringLiteral("(function(){ window.report = null; window.addEventListener('message', "
                      "function (e) { window.report = e.data; });"
                      "var f = document.createElement('iframe'); f.src = '%1?m=%2';"
                      "document.body.appendChild(f); })()")
           .arg(other->url("/cross.html").toString(), bridge->Marker()));
    // report is null until the frame's message arrives, so any other text means the frame has run.
    ASSERT_TRUE(WaitFor([&] { return js("window.report") != "null"; }));
    // Knowing the marker does not help the frame: its prompt gives an empty string where the
    // application's page would get "pc".
    EXPECT_EQ(js("JSON.parse(window.report)"), R"({"bound":"undefined","forged":""})");

    // A blank frame gets no functions; a guessed marker is just an ordinary prompt.
    events.ordinaryPrompts.clear();
    // The blank frame's own prompt() is called with a made-up marker. It is treated as an ordinary
    // prompt, reaches the host and comes back as a cancel.
    EXPECT_EQ(js("(function(){ var f = document.createElement('iframe');"
                 "document.body.appendChild(f); var w = f.contentWindow;"
                 "return [typeof w.pcFuncIsLogOn,"
                 " w.prompt('nemrix-bridge:00000000', '{\"f\":\"pcFuncGetClientType\",\"a\":[]}')];"
                 "})()"),
              R"(["undefined",null])");
    EXPECT_EQ(events.ordinaryPrompts, QStringList{"nemrix-bridge:00000000"});
}

TEST_F(BridgeInPage, ASandboxedFrameOfTheApplicationsAddressGetsNothing) {
    // The frame may run scripts but lacks allow-same-origin, so its origin is opaque and reads
    // "null", although its address is the application's.
    js("(function(){ window.report = null; window.addEventListener('message', "
       "function (e) { window.report = e.data; });"
       "var f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
       "f.src = '/sandboxed.html'; document.body.appendChild(f); })()");
    ASSERT_TRUE(WaitFor([&] { return js("window.report") != "null"; }));
    EXPECT_EQ(js("JSON.parse(window.report)"), R"({"bound":"undefined","origin":"null"})");
    // Forwarded calls run later than they are made, so this gives a wrongly accepted one time to
    // show up before the list is checked.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(forwarded.isEmpty());
}

TEST_F(BridgeInPage, AnOrdinaryPromptOfThePageStillReachesTheHost) {
    events.ordinaryPrompts.clear();
    // Without the bridge's marker the prompt goes to the host, whose refusal the page sees as
    // null.
    EXPECT_EQ(js("prompt('Your name?', 'x')"), "null");
    EXPECT_EQ(events.ordinaryPrompts, QStringList{"Your name?"});
}

TEST_F(BridgeInPage, ViewNewSettersStoreAChoiceAndCount) {
    struct Case {
        int given;
        int stored;
    };
    // 0 and 2 are stored as given, while 7 and -1 both become 1.
    for (const Case c : {Case{7, 1}, Case{-1, 1}, Case{2, 2}, Case{0, 0}}) {
        EXPECT_EQ(js(QStringLiteral("pcFuncSetValueViewNewTalk(%1)").arg(c.given)), "true");
        EXPECT_EQ(MyInfo.TalkViewPopup, c.stored) << c.given;
    }
    // The four calls above are counted, including the two whose value was replaced.
    EXPECT_EQ(js("pcFuncGetCountFromSetValueViewNewTalk()"), "4");
    MyInfo.MemoViewPopup = 2;
    // The elements are evaluated from left to right, so the getter sees the second call, where 9
    // became 1, and no longer the 2.
    EXPECT_EQ(js("[pcFuncSetValueViewNewMemo(2), pcFuncSetValueViewNewMemo(9), "
                 "pcFuncGetValueViewNewMemo(), pcFuncGetIsViewNewMemo()]"),
              "[true,true,1,true]");
}

TEST_F(BridgeInPage, FileFunctionsReadThePathsThePageGives) {
    const QString folder = dir.filePath("files");
    QDir().mkpath(folder + "/sub");
    QFile file(folder + "/sub/a b.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    QFile big(folder + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 4 GiB is 4294967296 bytes, and 100 more give the 4294967396 expected below, a size that does
    // not fit 32 bits. The file takes hardly any disk space.
    ASSERT_TRUE(big.resize(qint64(4) * 1024 * 1024 * 1024 + 100));  // sparse
    big.close();
    QDir().mkpath(folder + "/empty");
    // Writes the path as a JSON array and cuts off the brackets, which leaves a quoted and escaped
    // string literal for the script. The text in more is added as it stands.
    const auto call = [&](const QString& function, const QString& path, const QString& more = {}) {
        return js(QStringLiteral("%1(%2%3)")
                      .arg(function,
                           QString::fromUtf8(
                               QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact))
                               .mid(1)
                               .chopped(1),
                           more));
    };
    EXPECT_EQ(call("pcFuncGetFileKind", folder), R"("D")");
    EXPECT_EQ(call("pcFuncGetFileKind", folder + "/sub/a b.txt"), R"("F")");
    EXPECT_EQ(call("pcFuncGetFileKind", folder + "/none"), R"("")");
    // The folder exists, but a path with ".." in it gets the same empty answer as a missing one,
    // and so does the relative path below.
    EXPECT_EQ(call("pcFuncGetFileKind", folder + "/sub/../sub"), R"("")");
    EXPECT_EQ(call("pcFuncGetFileKind", "sub"), R"("")");
    EXPECT_EQ(call("pcFuncGetFileSize", folder + "/sub/a b.txt"), "5");
    // A folder has no size and answers -1; likewise it does not count as an existing file below.
    EXPECT_EQ(call("pcFuncGetFileSize", folder), "-1");
    EXPECT_EQ(call("pcFuncGetFileSize", folder + "/big.bin"), "4294967396");
    EXPECT_EQ(call("pcFuncFileExist", folder), "false");
    // An empty folder still lists itself, so the answer is not an empty string.
    EXPECT_EQ(call("pcFuncGetFileListInFolder", folder + "/empty", ", false"),
              QStringLiteral("\"%1/empty\"").arg(folder));
    // The folder comes first, then its content, separated by CR LF, which the JSON text shows as
    // escapes.
    EXPECT_EQ(call("pcFuncGetFileListInFolder", folder + "/sub", ", true"),
              QStringLiteral("\"%1/sub\\r\\n%1/sub/a b.txt\"").arg(folder));
}

TEST_F(BridgeInPage, BitmapsBecomePngFilesInTheTemporaryFolder) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString bmp = dir.filePath("pic.BMP");
    ASSERT_TRUE(image.save(bmp, "BMP"));
    const QString answer = js(QStringLiteral("pcFuncGetPngFileFromBmp('file://%1')").arg(bmp));
    // Takes off the quotes of the JSON string.
    const QString png = answer.mid(1).chopped(1);
    // The file lands below the folder that SetUp gives as LocalAppDataPath.
    EXPECT_TRUE(png.startsWith(dir.path() + "/tmp/bmptopng/")) << answer.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(4, 3));
    EXPECT_EQ(js(QStringLiteral("pcFuncGetPngFileFromBmp('%1')").arg(dir.filePath("missing.bmp"))),
              R"("")");
    image.save(dir.filePath("pic.png"), "PNG");
    // The picture exists and is valid, but it is not a bitmap, so the answer is empty as for a
    // missing file.
    EXPECT_EQ(js(QStringLiteral("pcFuncGetPngFileFromBmp('%1')").arg(dir.filePath("pic.png"))),
              R"("")");
}

TEST_F(BridgeInPage, PageDataStaysValueNamesUnderItsKey) {
    // 'a/../b' is one literal name, so the value is found under it and 'b' does not exist. A key
    // that tries to climb with '..\Update' is refused.
    EXPECT_EQ(js("[pcFuncSetRegistryExternData('Game', 'a/../b', 'v1'),"
                 " pcFuncGetRegistryExternData('Game', 'a/../b'),"
                 " pcFuncExistRegistryExternData('Game', 'b'),"
                 " pcFuncSetRegistryExternData('..\\\\Update', 'InstallVer', '9')]"),
              R"([true,"v1",false,false])");
    MyInfo.LoginState = lsAuthenticated;
    // Being logged in is not enough: the rest of MyInfo is still as SetUp left it, and nothing is
    // stored.
    EXPECT_EQ(js("pcFuncSetUserCustomData('k', 'v')"), "false");
}

TEST_F(BridgeInPage, WindowFunctionsAskTheHost) {
    TBridgeWindowState chat;
    chat.Caption = QStringLiteral("Talk \"1\"");
    chat.Visible = true;
    chat.Active = true;
    chat.Width = 400;
    chat.Height = 600;
    chat.MinWidth = 250;
    TBridgeHost host;
    // Refers to the local chat, so a later change to it is seen without setting the host again.
    host.FindWindow = [&](const QString& name) -> std::optional<TBridgeWindowState> {
        if (name == u"chat:1") {
            return chat;
        }
        return std::nullopt;
    };
    bridge->SetHost(host);
    // NEMRIX counts as existing although FindWindow does not know it. The size text starts with
    // width, height and minimum width, with unset values as 0; an unknown window gives an empty
    // text.
    EXPECT_EQ(js("[pcFuncGetIsExistWindow('chat:1'), pcFuncGetIsExistWindow('NEMRIX'),"
                 " pcFuncGetIsExistWindow('chat:2'), pcFuncGetCaption('chat:1'),"
                 " pcFuncGetFormSize('chat:1'), pcFuncGetFormSize('chat:2'),"
                 " pcFuncGetIsActiveWindow('chat:1')]"),
              R"([true,true,false,"Talk \"1\"","400,600,250,0,0,0","",true])");
    // Active is still true, but a minimized window does not count as active.
    chat.Minimized = true;
    EXPECT_EQ(js("pcFuncGetIsActiveWindow('chat:1')"), "false");
}

TEST_F(BridgeInPage, ScreenListCallsThePageBackSynchronously) {
    TBridgeHost host;
    host.ScreenSources = [] {
        // The middle entry is left empty on purpose: the page gets a list of length 3 with a hole
        // at index 1, so the last source keeps index 2.
        return QList<TScreenSource>{QStringList{"screen:0", "DP-1", "card", "monitor"},
                                    std::nullopt, QStringList{"window:42", "Editor", "42"}};
    };
    bridge->SetHost(host);
    // The callback runs during the call with the caller's "this", which supplies the tag, and its
    // return value becomes the function's own.
    EXPECT_EQ(js("(function(){ var self = {tag: 't'};"
                 " var r = pcFuncGetScreenMediaList.call(self, function (list) {"
                 "   return [this.tag, list.length, 1 in list, list[0][1], list[2][0]]; });"
                 " return r; })()"),
              R"(["t",3,false,"DP-1","window:42"])");
    // An exception in the callback does not reach the caller, which gets undefined.
    EXPECT_EQ(js("pcFuncGetScreenMediaList(function () { throw new Error('x'); })"), "undefined");
}

TEST_F(BridgeInPage, AFailingImmediateFunctionGivesUndefined) {
    TBridgeHost host;
    // Throws in native code during a page's call. The page gets undefined, as for a call that does
    // not match the table, and the program carries on.
    host.FindWindow = [](const QString&) -> std::optional<TBridgeWindowState> {
        throw std::runtime_error("window list gone");
    };
    bridge->SetHost(host);
    EXPECT_EQ(js("pcFuncGetCaption('chat:1')"), "undefined");
}

}  // namespace

int main(int argc, char** argv) {
    // Created before the tests run, because the suite's setup already uses the default web engine
    // profile.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
