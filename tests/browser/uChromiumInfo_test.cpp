#include "uChromiumInfo.h"
#include "BridgeTestPage.h"
#include "BrowserHostCalls.h"
#include "BrowserTestSupport.h"
#include "EditMenu.h"
#include "PopupBrowserView.h"
#include "TestWebServer.h"
#include "WebPage.h"
#include "WebView.h"
#include "uBridge.h"
#include "uFrmBase.h"
#include "uProductInfo.h"
#include "uWebViewBrowser.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ::testing::ElementsAre;

// Records each call the host makes, as one text.
class RecordingHostCalls : public TBrowserHostCalls {
public:
    QStringList calls;
    bool confirmAnswer = true;
    bool reactivationPending = false;

    void DoBeforeLogin() override { calls << "DoBeforeLogin"; }
    void StopLoginAction(bool keepView, bool saveOnly) override {
        calls << QStringLiteral("StopLoginAction %1 %2").arg(keepView).arg(saveOnly);
    }
    void CallbackGetText_UserLogonCheck(const QString& text) override {
        calls << "LogonCheck " + text;
    }
    void CallbackGetText_UserLogon(const QString& text) override { calls << "Logon " + text; }
    void StartSuccessLoginTimer() override { calls << "SuccessLoginTimer"; }
    void StartLoginAttemptTimer() override { calls << "LoginAttemptTimer"; }
    void ReloadUserRegInfo() override { calls << "ReloadUserRegInfo"; }
    void ThreadMessageBox(const QString& caption, const QString& text) override {
        calls << "Box " + caption + " | " + text;
    }
    void ThreadMessageBoxTerminate(const QString& caption, const QString& text) override {
        calls << "Terminate " + caption + " | " + text;
    }
    void ThreadMessageBoxLogout(const QString& caption, const QString& text) override {
        calls << "LogoutBox " + caption + " | " + text;
    }
    bool ConfirmBox(const QString& caption, const QString& text) override {
        calls << "Confirm " + caption + " | " + text;
        return confirmAnswer;
    }
    void CloseMainWindow() override { calls << "CloseMainWindow"; }
    bool IsReactivationPending() const override { return reactivationPending; }
    void RefreshZOrder() override { calls << "RefreshZOrder"; }
    void RunMainFrameScript(const QString& script) override { calls << "Script " + script; }
    void ShowMainBottom(QWidget* view) override {
        calls << QStringLiteral("ShowMainBottom %1").arg(view->height());
    }
};

class ChromiumInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the service information gives it: the root, and the root with its closing "/".
        ProductUrlInfo.NemrixRoot = server.url("/nemrix").toString();
        ProductUrlInfo.NemrixRootUrl = ProductUrlInfo.NemrixRoot + "/";
        MyInfo.LoginState = lsLoggedOut;
        host.SetHostCalls(&calls);
        ChromiumInfo = &host;  // the host the popups' views report to
        page = std::make_unique<WebPage>(&profile);
        page->setEventHost(&host);
        page->setRole(TBrowserRole::Main);
    }
    void TearDown() override {
        ChromiumInfo = nullptr;
        page.reset();
        ProductUrlInfo.NemrixRoot.clear();
        ProductUrlInfo.NemrixRootUrl.clear();
    }

    // Loads path and waits until the host made `count` more calls.
    void LoadExpectingCalls(const QString& path, int count) {
        const int before = calls.calls.size();
        page->load(server.url(path));
        ASSERT_TRUE(WaitFor([&] { return calls.calls.size() >= before + count; }))
            << path.toStdString() << ": " << calls.calls.join(", ").toStdString();
    }

    TestWebServer server;
    QWebEngineProfile profile;
    TChromiumInfo host;
    RecordingHostCalls calls;
    std::unique_ptr<WebPage> page;
};

TEST_F(ChromiumInfoTest, TheLogInRoadFollowsTheMainFramesPagesAndTheirStatus) {
    server.page("/nemrix/login", "<html><body>login</body></html>");
    server.page("/nemrix/api/logincheck", "<html><body>{\"result\":\"ok\"}</body></html>");
    server.page("/nemrix/pc/main", "<html><body>gone</body></html>", 404);
    server.page("/nemrix/elsewhere", "<html><body>x</body></html>");

    LoadExpectingCalls("/nemrix/login", 1);
    MyInfo.LoginState = lsLoginCheck;
    LoadExpectingCalls("/nemrix/api/logincheck", 1);
    MyInfo.LoginState = lsAuthenticated;
    // Load start of the main page reads the user's settings again; its 404 logs out.
    LoadExpectingCalls("/nemrix/pc/main", 3);
    LoadExpectingCalls("/nemrix/elsewhere", 1);
    EXPECT_THAT(calls.calls,
                ElementsAre("DoBeforeLogin", "LogonCheck {\"result\":\"ok\"}", "ReloadUserRegInfo",
                            "StopLoginAction 0 0",
                            "Box 제플로 메신저 | 로그인이 실패했습니다. - MAIN - 응답코드: 404",
                            "StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, TheLogOutPageLoadsABlankPageAndNothingRunsWithoutARoot) {
    server.page("/nemrix/logout", "<html><body>bye</body></html>");
    page->load(server.url("/nemrix/logout"));
    ASSERT_TRUE(WaitFor([&] { return page->url() == QUrl("about:blank"); }));
    EXPECT_TRUE(calls.calls.isEmpty());

    ProductUrlInfo.NemrixRoot.clear();
    page->load(server.url("/nemrix/anything"));
    WaitFor([] { return false; }, 1000);
    EXPECT_TRUE(calls.calls.isEmpty()) << calls.calls.join(", ").toStdString();
}

TEST_F(ChromiumInfoTest, FailedLoadsRetryALogInUnderWay) {
    // Nothing listens on port 1: every load of this root fails.
    ProductUrlInfo.NemrixRoot = "http://127.0.0.1:1/nemrix";
    ProductUrlInfo.NemrixRootUrl = "http://127.0.0.1:1/nemrix/";
    page->load(QUrl("http://127.0.0.1:1/nemrix/login"));
    ASSERT_TRUE(WaitFor([&] { return calls.calls.size() == 1; }));
    MyInfo.LoginState = lsLoggingIn;
    page->load(QUrl("http://127.0.0.1:1/nemrix/loginProcess"));
    ASSERT_TRUE(WaitFor([&] { return calls.calls.size() == 2; }));
    EXPECT_THAT(calls.calls, ElementsAre("DoBeforeLogin", "LoginAttemptTimer"));
}

TEST_F(ChromiumInfoTest, WithoutTheMainBrowserTheUserIsToldToStartAgainAndTheProgramEnds) {
    EXPECT_TRUE(host.ShowRestartMessage(page.get()));
    EXPECT_TRUE(calls.calls.isEmpty());
    EXPECT_FALSE(host.ShowRestartMessage(nullptr));
    EXPECT_THAT(calls.calls,
                ElementsAre("Terminate 제플로 메신저 | 문제가 발생하였습니다. 프로그램을 다시 "
                            "실행해주세요."));
}

TEST_F(ChromiumInfoTest, AMissingFunctionAndADeadRendererLogOut) {
    server.page("/nemrix/login",
                "<html><body><script>console.warn('deprecated: x is not defined');"
                "pcFuncMissing();</script></body></html>");
    MyInfo.LoginState = lsLoginCheck;  // the log-in page itself then does nothing
    LoadExpectingCalls("/nemrix/login", 1);
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0"));

    // A renderer that dies again after each reload logs out each time and nothing else (no
    // root: the reloads themselves are not routed).
    ProductUrlInfo.NemrixRoot.clear();
    server.page("/again", "<html><body>again</body></html>");
    for (int round = 1; round <= 3; ++round) {
        if (round > 1) {
            ASSERT_EQ(LoadAndWait(*page, server.url("/again")), true);
        }
        page->triggerAction(QWebEnginePage::NoWebAction);
        ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return calls.calls.size() >= 1 + round; })) << round;
    }
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0", "StopLoginAction 0 0",
                                         "StopLoginAction 0 0", "StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, AMissingFunctionOutsideTheApplicationDoesNotLogOut) {
    MyInfo.LoginState = lsLoginCheck;  // the log-in page itself then does nothing
    // Says when its error is out, to its parent or to itself.
    server.page("/nemrix/missing.html",
                "<html><body><script>pcFuncMissing();</script>"
                "<script>parent.postMessage('done', '*');</script></body></html>");
    server.page("/nemrix/login",
                "<html><body><script>window.done = 0;"
                "addEventListener('message', function () { ++window.done; });"
                "</script></body></html>");
    QUrl foreign = server.url("/nemrix/missing.html");
    foreign.setHost("localhost");
    ASSERT_EQ(LoadAndWait(*page, server.url("/nemrix/login")), true);
    RunScript(*page, QStringLiteral("var f = document.createElement('iframe'); f.src = %1;"
                                    "document.body.appendChild(f); true")
                         .arg(JsString(foreign.toString())));
    ASSERT_TRUE(WaitFor([&] { return RunScript(*page, "window.done").toInt() == 1; }));
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(calls.calls.isEmpty()) << calls.calls.join(", ").toStdString();

    // A foreign page shown as the main page: its load alone stops the log-in, its script
    // adds nothing.
    ASSERT_EQ(LoadAndWait(*page, foreign), true);
    ASSERT_TRUE(WaitFor([&] { return RunScript(*page, "1").toInt() == 1; }));
    WaitFor([] { return false; }, 500);
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, APageThatFloodsTheConsoleStillReachesTheLogOutRule) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login",
                "<html><body><script>for (var i = 0; i < 20000; ++i) console.log('line ' + i);"
                "setTimeout(function () { pcFuncMissing(); }, 0);</script></body></html>");
    LoadExpectingCalls("/nemrix/login", 1);
    EXPECT_THAT(calls.calls, ElementsAre("StopLoginAction 0 0"));
}

TEST_F(ChromiumInfoTest, DialogsOfKnownBrowsersBecomeBoxesAndOthersShowNothing) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login", "<html><body>d</body></html>");
    LoadExpectingCalls("/nemrix/login", 0);
    WaitFor([&] { return page->url().path() == "/nemrix/login"; });
    EXPECT_EQ(RunScript(*page, "alert('a'); confirm('c')").toBool(), true);
    EXPECT_EQ(RunScript(*page, "prompt('p', 'v')").isNull(), true);
    EXPECT_THAT(calls.calls,
                ElementsAre("Box 제플로 메신저 | a", "RefreshZOrder", "Confirm 제플로 메신저 | c",
                            "RefreshZOrder", "Box 제플로 메신저 | p", "RefreshZOrder"));
    calls.calls.clear();
    page->setRole(TBrowserRole::Popup, 0);
    EXPECT_EQ(RunScript(*page, "confirm('c')").toBool(), false);
    EXPECT_TRUE(calls.calls.isEmpty());
}

TEST_F(ChromiumInfoTest, EscapeHidesTheMainWindowUnlessAFieldHasTheFocus) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login", "<html><body><input id=f><p>text</p></body></html>");
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    LoadExpectingCalls("/nemrix/login", 0);
    ASSERT_TRUE(
        WaitFor([&] { return view.focusProxy() && page->url().path() == "/nemrix/login"; }));
    auto pressEscape = [&] {
        QTest::keyClick(view.focusProxy(), Qt::Key_Escape);
        WaitFor([] { return false; }, 500);
    };

    // The field keeps the focus once the view has it.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*page,
                         "document.getElementById('f').focus(); "
                         "document.activeElement.id")
                   .toString() == "f";
    }));
    pressEscape();
    EXPECT_TRUE(calls.calls.isEmpty());

    RunScript(*page, "document.activeElement.blur()");
    QTest::keyClick(view.focusProxy(), Qt::Key_Escape);
    // The key's answer comes back from the renderer: on a busy machine that takes a while.
    ASSERT_TRUE(WaitFor([&] { return !calls.calls.isEmpty(); }));
    EXPECT_THAT(calls.calls, ElementsAre("CloseMainWindow"));

    calls.reactivationPending = true;
    pressEscape();
    EXPECT_THAT(calls.calls, ElementsAre("CloseMainWindow"));
}

TEST_F(ChromiumInfoTest, TheEditMenuOpensOverFieldsOnlyAndActsOnThePage) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login",
                "<html><body style='margin:0'><input id=f value='some text' "
                "style='position:absolute;left:0;top:0;width:200px;height:40px'>"
                "<p style='position:absolute;top:100px'>plain</p></body></html>");
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    LoadExpectingCalls("/nemrix/login", 0);
    ASSERT_TRUE(
        WaitFor([&] { return view.focusProxy() && page->url().path() == "/nemrix/login"; }));
    // The menu answers the renderer's own context-menu request: a while on a busy machine.
    auto rightClickAt = [&](QPoint point, int limitMs) {
        QTest::mouseClick(view.focusProxy(), Qt::RightButton, Qt::NoModifier, point);
        return WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, limitMs);
    };

    EXPECT_FALSE(rightClickAt({50, 110}, 2000));

    ASSERT_TRUE(rightClickAt({50, 20}, 30000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, static_cast<QMenu*>(host.EditMenu()));
    QStringList enabled;
    for (QAction* item : menu->actions()) {
        if (item->isEnabled() && !item->isSeparator()) {
            enabled << item->text();
        }
    }
    EXPECT_TRUE(enabled.contains("전체 선택")) << enabled.join(", ").toStdString();
    EXPECT_FALSE(enabled.contains("실행 취소"));
    // What the user sees: the page, and the menu over its field.
    view.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/edit-menu-page.png"));
    menu->grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/edit-menu.png"));
    menu->close();
    RunScript(*page, "document.getElementById('f').focus()");
    // The menu's items act on the focused field; on a loaded machine focus lands a moment later.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*page, "document.activeElement && document.activeElement.id").toString() ==
               "f";
    }));
    auto trigger = [&](const QString& text) {
        for (QAction* item : menu->actions()) {
            if (item->text() == text) {
                item->setEnabled(true);
                item->trigger();
            }
        }
    };
    trigger("전체 선택");
    // The engine applies each command later; deleting before the selection stands would
    // delete nothing.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*page,
                         "(f => f.selectionStart == 0 && f.selectionEnd == f.value.length)"
                         "(document.getElementById('f'))")
            .toBool();
    }));
    trigger("삭제");
    EXPECT_TRUE(WaitFor([&] {
        return RunScript(*page, "document.getElementById('f').value").toString().isEmpty();
    }));
}

// The engine asks its unload question only after a real user gesture, which offscreen input
// does not give; the page is asked the question as the engine asks it.
class UnloadAskingPage : public WebPage {
public:
    using WebPage::WebPage;
    bool AskUnload() {
        return javaScriptConfirm(
            url(), QCoreApplication::translate("QWebEnginePage",
                                               "Are you sure you want to leave this page? Changes "
                                               "that you made may not be saved."));
    }
};

TEST_F(ChromiumInfoTest, APopupThatAsksBeforeUnloadTellsTheMainPageTheAnswer) {
    UnloadAskingPage popup(&profile);
    popup.setEventHost(&host);
    popup.setRole(TBrowserRole::Popup, 10);
    popup.setDirectName("chat:1\"2");
    calls.confirmAnswer = false;
    EXPECT_FALSE(popup.AskUnload());
    calls.confirmAnswer = true;
    EXPECT_TRUE(popup.AskUnload());
    ASSERT_EQ(calls.calls.size(), 4);
    EXPECT_TRUE(
        calls.calls[0].startsWith("Confirm 제플로 메신저 | Are you sure you want to leave"));
    EXPECT_EQ(calls.calls[1], "Script window.onBeforeUnloadDialog(false,\"chat:1\\\"2\");");
    EXPECT_EQ(calls.calls[3], "Script window.onBeforeUnloadDialog(true,\"chat:1\\\"2\");");

    // An ordinary confirm of the popup is no unload question; its own window comes up after
    // the box, not the main window.
    calls.calls.clear();
    server.page("/popup", "<html><body>p</body></html>");
    popup.load(server.url("/popup"));
    ASSERT_TRUE(WaitFor([&] { return popup.url().path() == "/popup"; }));
    EXPECT_TRUE(RunScript(popup, "confirm('stay?')").toBool());
    EXPECT_THAT(calls.calls, ElementsAre("Confirm 제플로 메신저 | stay?"));
    // The bottom panel's page lives in the main window.
    calls.calls.clear();
    popup.setRole(TBrowserRole::Popup, 61);
    EXPECT_TRUE(RunScript(popup, "confirm('stay?')").toBool());
    EXPECT_THAT(calls.calls, ElementsAre("Confirm 제플로 메신저 | stay?", "RefreshZOrder"));
}

TEST_F(ChromiumInfoTest, AFileDragOverTheMainBrowserKeepsItsFullPathsOncePerGuard) {
    WebView view(page.get(), &host);
    view.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.txt")});
    MyInfo.DragFileNames = QStringList{"stale"};
    QDragEnterEvent first(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &first);
    EXPECT_EQ(MyInfo.DragFileNames, QStringList{"/tmp/a b.txt"});

    MyInfo.DragFileNames = QStringList{"kept"};
    QDragEnterEvent second(QPoint(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &second);
    EXPECT_EQ(MyInfo.DragFileNames, QStringList{"kept"});
}

TEST_F(ChromiumInfoTest, FilesDroppedOnARealPageReachItWithTheirFullPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList files{dir.filePath("a b.txt"), dir.filePath("two.txt")};
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    MyInfo.LoginState = lsLoginCheck;
    ProductUrlInfo.Homepage = server.url("/").toString();
    server.page("/nemrix/login",
                "<html><body style='margin:0'><div id=drop style='width:400px;height:300px'>"
                "</div><script>var d = document.getElementById('drop');"
                "d.addEventListener('dragover', function (e) { e.preventDefault(); });"
                "d.addEventListener('drop', function (e) { e.preventDefault();"
                " window.dropped = {names: [].map.call(e.dataTransfer.files,"
                " function (f) { return f.name; }), paths: pcFuncGetDragFileNames()}; });"
                "</script></body></html>");
    TBridge bridge;
    page->setPromptAnswerer(bridge.Attach(page.get()));
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    LoadExpectingCalls("/nemrix/login", 0);
    ASSERT_TRUE(WaitFor([&] {
        return page->url().path() == "/nemrix/login" &&
               RunScript(*page, "typeof pcFuncGetDragFileNames").toString() == "function";
    }));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
    const QPoint point(100, 100);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);

    ASSERT_TRUE(WaitFor([&] { return RunScript(*page, "!!window.dropped").toBool(); }));
    EXPECT_EQ(RunScript(*page, "window.dropped.names.join('|')").toString(), "a b.txt|two.txt");
    // As the bridge hands path lists to the page: escaped line breaks between the paths.
    EXPECT_EQ(RunScript(*page, "window.dropped.paths").toString(), files.join("\r\n"));
}

// A popup's page in a web-view window that lets Escape close it, as the popup host makes one.
struct PopupWindow {
    PopupWindow(QWebEngineProfile& profile, TChromiumInfo& host, int kind) {
        page = new WebPage(&profile);
        page->setEventHost(&host);
        page->setRole(TBrowserRole::Popup, kind);
        WindowOptions options;
        options.WindowKind = kind;
        options.KeyPreview = true;
        options.Width = 300;
        options.Height = 200;
        window = new TFrmBase(options, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose);
        view = CreatePopupBrowserView(page);
        HostWebView(window, view, true);
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
        window->DoShowFormStart(false);
    }
    ~PopupWindow() { delete window.data(); }

    WebPage* page;
    QPointer<TFrmBase> window;
    QWebEngineView* view;
};

TEST_F(ChromiumInfoTest, APopupWindowFollowsItsPagesLoadEndFocusFileDragAndEscape) {
    MyInfo.LoginState = lsLoggedOn;
    server.page("/talk", "<html><body><input id=f><p>talk</p></body></html>");
    PopupWindow popup(profile, host, 10);
    ASSERT_NE(qobject_cast<WebView*>(popup.view), nullptr);
    EXPECT_FALSE(popup.window->isVisible());
    popup.page->load(server.url("/talk"));
    // Nothing but the load end shows the window.
    ASSERT_TRUE(WaitFor([&] { return popup.window->isVisible(); }));

    popup.window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return popup.view->focusProxy() != nullptr; }));
    popup.view->focusProxy()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(WaitFor([&] { return popup.window->BrowserGotFocus(); }));

    // A file drag: the window's own guard, one per 1.5 s.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/one.txt")});
    for (const QStringList& before : {QStringList{"stale"}, QStringList{"kept"}}) {
        MyInfo.DragFileNames = before;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup.view, &enter);
    }
    EXPECT_EQ(MyInfo.DragFileNames, QStringList{"kept"});
    EXPECT_TRUE(popup.window->DragGuardTimer().isActive());

    // A field keeps its Escape; elsewhere Escape closes the window.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*popup.page,
                         "document.getElementById('f').focus(); "
                         "document.activeElement.id")
                   .toString() == "f";
    }));
    QTest::keyClick(popup.view->focusProxy(), Qt::Key_Escape);
    WaitFor([] { return false; }, 500);
    ASSERT_TRUE(popup.window && popup.window->isVisible());
    RunScript(*popup.page, "document.activeElement.blur()");
    QTest::keyClick(popup.view->focusProxy(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !popup.window || !popup.window->isVisible(); }));
    EXPECT_TRUE(calls.calls.isEmpty()) << calls.calls.join(", ").toStdString();
}

TEST_F(ChromiumInfoTest, AnAlarmNeverKeepsTheKeyboardFocus) {
    MyInfo.LoginState = lsLoggedOn;
    server.page("/alarm", "<html><body>alarm</body></html>");
    PopupWindow popup(profile, host, 22);
    popup.page->load(server.url("/alarm"));
    ASSERT_TRUE(WaitFor([&] { return popup.window->isVisible() && popup.view->focusProxy(); }));
    popup.window->activateWindow();
    QWidget* proxy = popup.view->focusProxy();
    proxy->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(WaitFor([&] { return !proxy->hasFocus(); }));
    EXPECT_FALSE(popup.window->BrowserGotFocus());
}

TEST_F(ChromiumInfoTest, TheMainBottomPageGoesToTheMainWindowAtItsHeightOnceLoaded) {
    server.page("/bottom", "<html><body>bottom</body></html>");
    auto* page = new WebPage(&profile);
    page->setEventHost(&host);
    page->setRole(TBrowserRole::Popup, 61);
    std::unique_ptr<QWebEngineView> view(CreatePopupBrowserView(page));
    view->resize(0, 120);
    page->load(QUrl("about:blank"));
    page->load(server.url("/bottom"));
    ASSERT_TRUE(WaitFor([&] { return !calls.calls.isEmpty(); }));
    EXPECT_THAT(calls.calls, ElementsAre("ShowMainBottom 120"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
