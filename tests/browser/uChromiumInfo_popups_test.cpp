// Popups' pages reporting to the main page's host: web-view windows, alarms and the main window's
// bottom panel.

#include "ChromiumInfoFixture.h"
#include "PopupBrowserView.h"
#include "WebView.h"
#include "uFrmBase.h"
#include "uWebViewBrowser.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ::testing::ElementsAre;

// A popup's page in a web-view window that lets Escape close it, as the popup host makes one.
struct PopupWindow {
    // One kind number feeds both the page's role and the window's options, so the two agree. The
    // window starts hidden: DoShowFormStart(false) does not show it, and the tests then wait for
    // the page's load to do so.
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
        // Qt destroys the window after it closes, so a test that closes it must expect the pointer
        // to go null.
        window->setAttribute(Qt::WA_DeleteOnClose);
        view = CreatePopupBrowserView(page);
        HostWebView(window, view, true);
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
        window->DoShowFormStart(false);
    }
    // If the window has already closed and been destroyed, the pointer is null and the delete does
    // nothing; otherwise this removes a window the test left open.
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
    // The focus proxy is the engine's inner widget, which receives the keys and the focus; it may
    // not exist yet right after the window appears.
    ASSERT_TRUE(WaitFor([&] { return popup.view->focusProxy() != nullptr; }));
    popup.view->focusProxy()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(WaitFor([&] { return popup.window->BrowserGotFocus(); }));

    // A file drag: the window's own guard, one per 1.5 s.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/one.txt")});
    // Both drags enter well within the guard's time. The first starts the timer; the second finds
    // it running, so the list set just before it, "kept", is left alone.
    for (const QStringList& before : {QStringList{"stale"}, QStringList{"kept"}}) {
        MyInfo.DragFileNames = before;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup.view, &enter);
    }
    EXPECT_EQ(MyInfo.DragFileNames, QStringList{"kept"});
    EXPECT_TRUE(popup.window->DragGuardTimer().isActive());

    // A field keeps its Escape; elsewhere Escape closes the window.
    ASSERT_TRUE(WaitFor([&] {
        // Each poll sets the focus again and reads back the active element, so a focus call that
        // came too early is repeated.
        return RunScript(*popup.page,
                         "document.getElementById('f').focus(); "
                         "document.activeElement.id")
                   .toString() == "f";
    }));
    QTest::keyClick(popup.view->focusProxy(), Qt::Key_Escape);
    // The condition never holds: this just runs events for half a second, giving a wrong close
    // time to show.
    WaitFor([] { return false; }, 500);
    ASSERT_TRUE(popup.window && popup.window->isVisible());
    RunScript(*popup.page, "document.activeElement.blur()");
    QTest::keyClick(popup.view->focusProxy(), Qt::Key_Escape);
    // Closing hides the window first and destroys it later, so either state counts as closed.
    EXPECT_TRUE(WaitFor([&] { return !popup.window || !popup.window->isVisible(); }));
    // A popup of kind 10 deals with its own window: no CloseMainWindow or other call reaches the
    // main window's host.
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
    // The height set here is the 120 expected in ShowMainBottom; no window holds this view.
    view->resize(0, 120);
    page->load(QUrl("about:blank"));
    page->load(server.url("/bottom"));
    ASSERT_TRUE(WaitFor([&] { return !calls.calls.isEmpty(); }));
    // Exactly one call is allowed, so the blank page loaded first must not report as well.
    EXPECT_THAT(calls.calls, ElementsAre("ShowMainBottom 120"));
}

}  // namespace

int main(int argc, char** argv) {
    // Widgets need the application object, so it is made before the tests and outlives them.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
