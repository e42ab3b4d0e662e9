// Popups opened by name from a real page: the new page is held, its name decides, and an
// accepted one becomes a window of its kind's size around the loaded page.

#include "uPopupHost.h"
#include "BridgeTestPage.h"
#include "TestWebServer.h"
#include "WebView.h"
#include "uFrmBase.h"
#include "uGlobal.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The temporary directory and the server are shared by the whole suite, while the main window,
// host and page are made anew for each test. The bridge is declared before the host and the page
// that use it, so it outlives both.
class PopupHost : public ::testing::Test {
protected:
    // The paths are set before the first host exists, so what the client stores during the tests
    // goes to databases in the temporary directory and not to the user's own.
    static void SetUpTestSuite() {
        ASSERT_TRUE(dir.isValid());
        const QByteArray root = dir.path().toUtf8();
        setenv("NEMRIX_HKCU_PATH", root + "/HKCU.db", 1);
        setenv("NEMRIX_HKLM_PATH", root + "/HKLM.db", 1);
        server = new TestWebServer;
        server->page("/main.html",
                     "<html><body><iframe id='sub' src='/talk.html'></iframe>"
                     "</body></html>");
        server->page("/talk.html",
                     "<html><head><title>talk</title></head><body>talk</body></html>");
        // Opened by a frame of another origin that then cuts the popup's tie to it, or never
        // gives one.
        server->page("/cut.html",
                     "<html><body><script>"
                     "var w = window.open('/talk.html', 'chat:7@0:0:0@400:600:0:0');"
                     "if (w) { w.opener = null; }"
                     "window.open('/talk.html', 'chat:8@0:0:0@400:600:0:0', 'noopener');"
                     "window.open('/talk.html', 'elsewhere', 'noopener');"
                     "</script></body></html>");
        ProductUrlInfo = TProductUrlInfo{};
        ProductUrlInfo.NemrixRoot = server->url("/").toString();
    }
    static void TearDownTestSuite() { delete server; }

    // The page gets its prompt answerer and its host before the first load, so main.html already
    // has the bridge and its popups are already held for a decision.
    void SetUp() override {
        MyInfo = TMyInfo{};
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setWindowTitle("main");
        mainWindow->resize(640, 480);
        host = std::make_unique<TPopupHost>(&bridge, QWebEngineProfile::defaultProfile());
        // Records the address and the name in one string instead of starting an outside browser,
        // so a test can compare both at once.
        host->OpenOutside = [this](const QUrl& url, const QString& name) {
            outside << url.toString() + u' ' + name;
        };
        host->PlayNotifySound = [this] { ++sounds; };
        // The host's own function is copied before it is replaced; the wrapper calls the copy,
        // builds the real window and notes it. Calling the member from inside the wrapper would
        // call the wrapper itself without end.
        const auto create = host->CreatePopupWindow;
        host->CreatePopupWindow = [this, create](const TPopupChromiumInfo& info,
                                                 const TPopupDecision& decision, WebPage* p,
                                                 QWidget* owner) {
            QWidget* window = create(info, decision, p, owner);
            windows << window;
            return window;
        };
        page = std::make_unique<WebPage>(QWebEngineProfile::defaultProfile());
        page->setPromptAnswerer(bridge.Attach(page.get()));
        host->AttachMain(page.get(), mainWindow.get());
        ASSERT_EQ(LoadAndWait(*page, server->url("/main.html")), true);
    }
    // Popup windows go first, while the host and the opener's page still exist. The list holds
    // QPointers, so a window a test has already deleted reads as null, and deleting null does
    // nothing.
    void TearDown() override {
        for (const QPointer<QWidget>& window : windows) {
            delete window.data();
        }
        page.reset();
        host.reset();
        // Whatever was passed to deleteLater() has to go before the next test, which looks at all
        // widgets of the application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The frame argument is a script expression for the window that does the opening, so the same
    // helper serves the main page and its sub-frame. The final "true" keeps the script's result a
    // plain value instead of a window object.
    void open(const QString& name, const QString& frame = "window",
              const QString& features = QString()) {
        // All four strings go in through one arg() call, so a percent sign inside a name is not
        // taken for a placeholder.
        RunScript(*page, QStringLiteral("%1.open('%2', '%3', '%4'); true")
                             .arg(frame, server->url("/talk.html").toString(), name, features));
    }
    // The test server under its other name: another origin.
    static QUrl Foreign(const QString& path) {
        QUrl url = server->url(path);
        url.setHost("localhost");
        return url;
    }
    // Lets held popups be decided: nothing more happens for a while.
    void settle() {
        // The wait ends as soon as a window, an outside address or a sound is added. When a popup
        // is refused none of them comes and the full limit passes, which makes the empty lists
        // checked afterwards meaningful.
        const int before = windows.size() + outside.size() + sounds;
        WaitFor([&] { return windows.size() + outside.size() + sounds > before; }, 3000);
    }

    static inline QTemporaryDir dir;
    static inline TestWebServer* server = nullptr;
    TBridge bridge;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<TPopupHost> host;
    std::unique_ptr<WebPage> page;
    QList<QPointer<QWidget>> windows;
    QStringList outside;
    int sounds = 0;
};

TEST_F(PopupHost, ATalkOpensAsAWindowOfItsSizeAroundTheLoadedPage) {
    // With 0 the inactive talk opens at its normal size, so the sizes of the name can be compared;
    // the second half of the test sets 1.
    MyInfo.TalkViewPopup = 0;
    open("chat:1234@0:i:0@384:562:250:300");
    ASSERT_TRUE(WaitFor([&] { return !windows.isEmpty(); }));
    auto* window = qobject_cast<TFrmBase*>(windows.first().data());
    ASSERT_NE(window, nullptr);
    // The client's own view: Escape, the file drag and the edit menu reach the event host.
    auto* view = qobject_cast<WebView*>(window->BrowserView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->DirectName(), "chat:1234");
    // Its page carries the name too: downloads and page calls name the window by it.
    EXPECT_EQ(static_cast<WebPage*>(view->page())->directName(), "chat:1234");
    EXPECT_EQ(window->FormClassName(), "TFrmChat");
    // The "i" in the name has travelled through the parsing into the options of the window.
    EXPECT_FALSE(window->Options().Activate);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(window->size(), QSize(384, 562));
    EXPECT_EQ(window->minimumSize(), QSize(250, 300));
    // The title comes from talk.html, so this waits until the popup's page has really loaded
    // before its address and bridge are checked.
    ASSERT_TRUE(WaitFor([&] { return view->page()->title() == u"talk"; }));
    EXPECT_EQ(view->page()->url(), server->url("/talk.html"));
    // The popup's page has the bridge, and the window is found by its direct name.
    EXPECT_EQ(EvalJson(*view->page(), "pcFuncGetClientType()"), R"("pc")");
    const auto state = host->FindWindow("chat:1234");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->Width, 384);
    // The main window is found under the fixed name "NEMRIX", with the width of 640 set in SetUp.
    EXPECT_EQ(host->FindWindow("NEMRIX")->Width, 640);
    EXPECT_FALSE(host->FindWindow("chat:99").has_value());

    // "Only in the taskbar" for new talks: an inactive talk opens minimised.
    MyInfo.TalkViewPopup = 1;
    open("chat:5@0:i:0@384:562:250:300");
    ASSERT_TRUE(WaitFor([&] { return windows.size() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return windows.last()->isMinimized(); }, 30000));
}

TEST_F(PopupHost, AHandleInTheNameMakesThatOpenWindowTheOwner) {
    // A send window asks the page for a user chooser and names itself by its handle.
    WindowOptions options;
    options.FormKeyName = QStringLiteral("app-p2pfilesend");
    options.DirectName = QStringLiteral("app-p2pfilesend:0");
    TFrmBase send(options, mainWindow.get());
    send.show();
    // The window's native handle goes into the fourth part of the name, and the "m" flag asks for
    // a window modal to its owner.
    open(QStringLiteral("selectuser@m:0:0@302:381:0:0@%1").arg(send.winId()));
    ASSERT_TRUE(WaitFor([&] { return windows.size() == 1; }));
    auto* chooser = qobject_cast<TFrmBase*>(windows.last().data());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->FormClassName(), "TFrmSelectUser");
    EXPECT_EQ(chooser->OwnerMainForm(), &send);
    EXPECT_EQ(chooser->parentWidget(), &send);  // owner-modal: it stands over the send window
    // The chooser is a child of the send window and would go with it anyway. Its entry in the list
    // turns null here, so TearDown does not delete it a second time, and the count still goes on
    // to 2 and 3.
    delete chooser;

    // Handle 0: the opener's window; a handle no open window has: none.
    open("selectuser@0:0:0@302:381:0:0@0");
    ASSERT_TRUE(WaitFor([&] { return windows.size() == 2; }));
    EXPECT_EQ(qobject_cast<TFrmBase*>(windows.last().data())->OwnerMainForm(), mainWindow.get());
    open("selectuser@0:0:0@302:381:0:0@987654");
    ASSERT_TRUE(WaitFor([&] { return windows.size() == 3; }));
    EXPECT_EQ(qobject_cast<TFrmBase*>(windows.last().data())->OwnerMainForm(), nullptr);
}

TEST_F(PopupHost, TheMainBottomPageLoadsInAViewOfItsHeightWithoutAWindow) {
    // Remembers the widgets that already exist, so the search below can only find a view made for
    // this popup.
    const QWidgetList before = QApplication::allWidgets();
    open("mainbottom@0:0:0@0:120:0:0");
    QPointer<WebView> view;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* candidate = qobject_cast<WebView*>(widget);
            // The title is checked too, so the view is taken only after its page has loaded.
            if (candidate && !before.contains(widget) && candidate->page()->title() == u"talk") {
                view = candidate;
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(view->height(), 120);
    EXPECT_EQ(view->parentWidget(), nullptr);  // the main window's bottom panel takes it later
    // An empty list means that CreatePopupWindow was not called: the view was made without a
    // window around it.
    EXPECT_TRUE(windows.isEmpty());

    // The bottom page has no window of its own, yet its context menu opens.
    RunScript(*static_cast<WebPage*>(view->page()),
              QStringLiteral("window.open('%1', 'contextmenu@0:0:0@150:200:0:0'); true")
                  .arg(server->url("/talk.html").toString()));
    ASSERT_TRUE(WaitFor([&] { return !windows.isEmpty(); }));
    EXPECT_EQ(qobject_cast<TFrmBase*>(windows.first().data())->FormClassName(), "TFrmContextMenu");
    // The view has no parent and is not in the list of windows, so the test has to delete it
    // itself.
    delete view.data();
}

TEST_F(PopupHost, ANameThatIsNoPopupNameOpensOutside) {
    open("somewhere");
    ASSERT_TRUE(WaitFor([&] { return !outside.isEmpty(); }));
    EXPECT_EQ(outside, QStringList{server->url("/talk.html").toString() + " somewhere"});
    // The outside call has come; this leaves time for a window that should not follow it.
    settle();
    EXPECT_TRUE(windows.isEmpty());
}

TEST_F(PopupHost, AnAlarmFollowsTheNotificationSettings) {
    // Type 0 means sound only, so the alarm is heard but gets no window.
    MyInfo.NotifyType = 0;
    open("alarm@0:0:0@250:88:0:0");
    ASSERT_TRUE(WaitFor([&] { return sounds == 1; }));
    // With notices off the type no longer matters. The counter has to stay at 1 from the first
    // alarm.
    MyInfo.UseNotify = false;
    open("alarm@0:0:0@250:88:0:0");
    settle();
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(outside.isEmpty());
}

TEST_F(PopupHost, APopupRequestedFromASubFrameIsRefused) {
    // The frame shows a page of the application's own origin and the name is a valid talk, so the
    // sub-frame is the one reason left to refuse it.
    open("chat:1@0:0:0@400:600:0:0", "document.getElementById('sub').contentWindow");
    settle();
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(outside.isEmpty());
}

// Without an opener the host cannot tell which page asked, so it refuses the popup whatever its
// name. Even "elsewhere", which would otherwise open outside, has to stay unopened.
TEST_F(PopupHost, APopupWithoutAReadableOpenerIsRefused) {
    open("chat:9@0:0:0@400:600:0:0", "window", "noopener");
    // cut.html runs its three window.open() calls while loading, one with the opener cut
    // afterwards and two that never had one.
    RunScript(*page, QStringLiteral("var f = document.createElement('iframe'); f.src = '%1';"
                                    "document.body.appendChild(f); true")
                         .arg(Foreign("/cut.html").toString()));
    settle();
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(outside.isEmpty());
}

TEST_F(PopupHost, AForeignPageInTheMainBrowserOpensOnlyAddressesOutside) {
    // The main browser now shows a document from localhost. The popups still lead to the
    // application's address, so it is the opener's origin that decides, not the target's.
    ASSERT_EQ(LoadAndWait(*page, Foreign("/main.html")), true);
    open("changepwd@0:0:0@400:600:0:0");
    open("alarm@0:0:0@250:88:0:0");
    settle();
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_EQ(sounds, 0);
    // The same foreign page can still open an ordinary address, which shows that the two names
    // above were refused by the rules and not because window.open() failed.
    open("somewhere");
    ASSERT_TRUE(WaitFor([&] { return !outside.isEmpty(); }));
    EXPECT_EQ(outside, QStringList{server->url("/talk.html").toString() + " somewhere"});
    EXPECT_TRUE(windows.isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
