// The popup kinds' windows on a real display with a window manager, each around a real page:
// the toast in the corner of the work area, the context menu, the sticky note, the flashing
// note and the table-driven classes.
#include "uWebViewForms.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "uMButtonImage.h"
#include "uMessageViewFrm.h"
#include "uProductInfo.h"
#include "uToastFrm.h"
#include "uWebViewBrowser.h"

using namespace windowtest;

namespace {

// For the kind name alarm, DirectName becomes alarm:1 and TargetName alarm:1@0:0:0@1:1:0:0.
// PlaceWindow is off, which leaves the position to the move() calls of the helpers below.
WindowOptions PopupOptions(const QString& kindName, int kind, QSize size) {
    WindowOptions o;
    o.FormKeyName = kindName;
    o.DirectName = kindName + QStringLiteral(":1");
    o.TargetName = o.DirectName + QStringLiteral("@0:0:0@1:1:0:0");
    o.WindowKind = kind;
    o.Width = size.width();
    o.Height = size.height();
    o.PlaceWindow = false;
    o.DesktopOwned = true;
    return o;
}

QString Page(const char* colour) {
    return QStringLiteral("<html><body style='margin:0;background:%1'>팝업</body></html>")
        .arg(QLatin1String(colour));
}

// Opens popup windows around real pages and clears away what is left after each test. A popup may
// free itself when it closes, so windows and views are tracked through QPointers, which turn null
// when their object is deleted.
class PopupWindows : public ::testing::Test {
protected:
    // MyInfo is global; without the reset one test's notification settings would reach the next.
    void SetUp() override { MyInfo = TMyInfo{}; }
    // Windows go first; a view that was deleted with its window is null by then, and deleting null
    // does nothing. The last call carries out pending deleteLater() requests now, so that they
    // don't run during the next test.
    void TearDown() override {
        for (const QPointer<TFrmWebView>& window : windows) {
            delete window.data();
        }
        for (const QPointer<QWebEngineView>& view : views) {
            delete view.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window of the class around a loaded page, shown as the popup host shows it.
    TFrmWebView* Open(const QString& className, const WindowOptions& options, const char* colour,
                      QPoint at = {200, 200}, QWidget* owner = nullptr) {
        TFrmWebView* window = CreateWebViewForm(className, options, owner);
        windows << window;
        auto* view = new QWebEngineView;
        views << view;
        HostWebView(window, view, false);
        bool loaded = false;
        // Connected before the page is set, and disconnected after the wait because the lambda
        // refers to a local.
        const auto connection =
            QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
        view->setHtml(Page(colour));
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000)) << className.toStdString();
        QObject::disconnect(connection);
        // A toast ends up in the corner of the work area in spite of this position.
        window->move(at);
        window->DoShowFormStart(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Shown(); }, 30000));
        // A minimised window isn't exposed, so waiting for that would only time out.
        if (!options.Minimized) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000)) << className.toStdString();
        }
        return window;
    }

    // Gives a test an ordinary active window to hold popups against: whether they take its input,
    // and whether they stack above it. The caller owns it.
    std::unique_ptr<TFrmBase> ActiveWindow(QRect geometry) {
        WindowOptions o = PopupOptions(QStringLiteral("app-other"), 0, geometry.size());
        auto window = std::make_unique<TFrmBase>(o, nullptr);
        window->move(geometry.topLeft());
        window->ShowForm();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Shown(); }, 30000));
        EXPECT_TRUE(WaitActive(*window));
        return window;
    }

    // Index in the window manager's stacking list, where a larger number is nearer the top. A
    // window not in the list gets the list's length.
    static long StackPosition(const QWidget& window) {
        const auto stacking = testsupport::ReadWindowState(TestDisplay()).stacking;
        return std::find(stacking.begin(), stacking.end(), window.winId()) - stacking.begin();
    }

    QList<QPointer<TFrmWebView>> windows;
    QList<QPointer<QWebEngineView>> views;
};

TEST_F(PopupWindows, AToastRisesInTheCornerOfTheWorkAreaWithoutTakingTheInputAndGoesAway) {
    // The 30 px strip moves the work area's top off zero, so its bottom edge is y + height; height
    // alone would put the toast too high.
    ASSERT_TRUE(testsupport::ReserveTopStrut(TestDisplay(), 30));
    auto main = ActiveWindow(QRect(100, 100, 400, 300));
    MyInfo.NotifyType = 1;  // notice window without sound
    MyInfo.NotifyPopupTime = 2;
    WindowOptions o = PopupOptions(QStringLiteral("alarm"), 22, QSize(250, 88));
    o.Skinned = false;
    o.Activate = false;
    // Held in a QPointer because the toast deletes itself, and the test waits for the pointer to
    // turn null.
    QPointer<TFrmWebView> toast = Open(QStringLiteral("TFrmAlarm"), o, "#ffcc00");
    auto* alarm = qobject_cast<TFrmAlarm*>(toast.data());
    ASSERT_NE(alarm, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarm->Animation()->ShowDone(); }, 30000));

    const std::vector<long> area = testsupport::ReadWorkArea(TestDisplay());
    ASSERT_EQ(area.size(), 4u);
    // area is x, y, width and height. The toast's right edge lies 2 px inside the area's and its
    // bottom on it: an area 1280 wide from x 0 gives x = 1280 - 250 - 2 = 1028.
    const QRect expected(int(area[0] + area[2]) - 250 - 2, int(area[1] + area[3]) - 88, 250, 88);
    EXPECT_EQ(toast->geometry(), expected);
    EXPECT_EQ(toast->frameGeometry(), expected) << "drawn without a frame";
    // The window opened first must still be active, both now and after the toast has gone.
    EXPECT_EQ(testsupport::ReadWindowState(TestDisplay()).active, main->winId());
    EXPECT_GT(StackPosition(*toast), StackPosition(*main));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Grab(*toast).pixelColor(125, 60) == QColor("#ffcc00"); }, 30000));
    Grab(*toast).save(ScreenshotPath(QStringLiteral("webforms/toast-alarm")));

    // Two seconds at full height, then it sinks away and frees itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast.isNull(); }, 30000));
    EXPECT_EQ(testsupport::ReadWindowState(TestDisplay()).active, main->winId());
}

TEST_F(PopupWindows, ANewToastReplacesTheOneInTheCorner) {
    MyInfo.NotifyType = 1;
    MyInfo.NotifyPopupTime = 0;  // both would stay
    WindowOptions o = PopupOptions(QStringLiteral("alarm"), 22, QSize(250, 88));
    o.Skinned = false;
    o.Activate = false;
    QPointer<TFrmWebView> first = Open(QStringLiteral("TFrmAlarm"), o, "#ffcc00");
    // The first toast is fully shown and has no time limit, so its disappearance below is down to
    // the second.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<TFrmAlarm*>(first.data())->Animation()->ShowDone(); }, 30000));
    QPointer<TFrmWebView> second = Open(QStringLiteral("TFrmAlarm"), o, "#00ccff");
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 30000));
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<TFrmAlarm*>(second.data())->Animation()->ShowDone(); }, 30000));
    EXPECT_TRUE(second->isVisible());
}

TEST_F(PopupWindows, TheContextMenuStaysForAClickInsideAndClosesOnAClickOutside) {
    auto owner = ActiveWindow(QRect(100, 100, 600, 500));
    WindowOptions o = PopupOptions(QStringLiteral("contextmenu"), 20, QSize(164, 329));
    o.Skinned = false;
    QPointer<TFrmWebView> menu = Open(QStringLiteral("TFrmContextMenu"), o, "#d0d0ff", {300, 200});
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 30000));
    // The menu covers x 300 to 463 and y 200 to 528, so the click at 380, 350 lands inside and the
    // one at 150, 500 outside, though still on the owner window.
    EXPECT_EQ(menu->geometry(), QRect(300, 200, 164, 329)) << "placed at the mouse, as asked";
    EXPECT_EQ(QApplication::activePopupWidget(), menu.data());
    QTest::qWait(200);
    Grab(*menu).save(ScreenshotPath(QStringLiteral("webforms/context-menu")));

    testsupport::XTestPointer pointer(TestDisplay());
    // The clicks go through the X server, not straight to a widget, so a press outside the menu
    // takes the same path as a user's. qWait runs the event loop between the steps, so each one
    // can be handled before the next.
    const auto click = [&](QPoint at) {
        pointer.moveTo(at.x(), at.y());
        QTest::qWait(50);
        pointer.press();
        QTest::qWait(50);
        pointer.release();
    };
    click({380, 350});
    // A menu that stays open gives no signal to wait for, hence a fixed time in which a close
    // would show.
    QTest::qWait(300);
    ASSERT_FALSE(menu.isNull());
    EXPECT_TRUE(menu->isVisible());

    click({150, 500});
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 30000));
}

TEST_F(PopupWindows, AStickyNoteHasOnlyABorderAndGoesAboveOtherWindows) {
    WindowOptions o = PopupOptions(QStringLiteral("postit"), 58, QSize(260, 220));
    o.ShowStayOnTopButton = true;
    o.ColorScheme = QStringLiteral("#fff7b0:#fff7b0:#e0c040:#fff7b0:#f0e080:#806000");
    TFrmWebView* note = Open(QStringLiteral("TFrmPostit"), o, "#fff7b0", {250, 250});
    EXPECT_TRUE(note->OnlyBorder());
    // With a caption strip the client area starts 35 px down, as in the hosted page test; with
    // only a border it starts at 1.
    EXPECT_EQ(note->SkinClientArea().top(), 1) << "no caption strip";
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->StayOnTop(); }, 30000));

    // This window would cover the note completely: the note spans 250 to 509 by 250 to 469, the
    // window 200 to 599 by 200 to 499. isVisible() stays true for a covered window, so the
    // stacking order is what shows the note on top.
    auto other = ActiveWindow(QRect(200, 200, 400, 300));
    QTest::qWait(200);
    EXPECT_GT(StackPosition(*note), StackPosition(*other));
    EXPECT_TRUE(note->isVisible());
    Grab(*note).save(ScreenshotPath(QStringLiteral("webforms/sticky-note")));
}

TEST_F(PopupWindows, AMemoOrNoteOpenedMinimisedFlashesHalfASecondAfterItIsShown) {
    WindowOptions minimised = PopupOptions(QStringLiteral("viewnote"), 7, QSize(296, 308));
    minimised.Activate = false;
    minimised.Minimized = true;
    minimised.IconKey = QStringLiteral("vemblo_1");
    // A busy machine only makes the flashing come later than asked, never sooner.
    QElapsedTimer sinceOpened;
    sinceOpened.start();
    TFrmWebView* note = Open(QStringLiteral("TFrmViewNote"), minimised, "#ffffff");
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->isMinimized(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->Flashing(); }, 30000));
    EXPECT_GE(sinceOpened.elapsed(), TFrmMessageView::FlashDelayMs);
    // Its icon key gives it the note list's first icon.
    ASSERT_FALSE(TFrmViewNote::ImageListIcon32().isEmpty());
    EXPECT_EQ(note->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              TFrmViewNote::ImageListIcon32().first().convertToFormat(QImage::Format_ARGB32));

    WindowOptions shown = PopupOptions(QStringLiteral("viewmemo"), 4, QSize(325, 371));
    TFrmWebView* memo = Open(QStringLiteral("TFrmViewMemo"), shown, "#ffffff");
    // A memo opened normally must not flash, so the wait leaves time for a flash to come. No icon
    // key was given either, so the window icon stays null.
    QTest::qWait(800);
    EXPECT_FALSE(memo->Flashing());
    EXPECT_TRUE(memo->windowIcon().isNull());
}

TEST_F(PopupWindows, EachKindOpensItsClassWithItsBorderButtonsAndCaption) {
    // No size in the name: the designed one.
    TFrmWebView* memo =
        Open(QStringLiteral("TFrmWriteMemo"),
             PopupOptions(QStringLiteral("writememo"), 2, QSize(0, 0)), "#ffffff", {60, 60});
    EXPECT_EQ(memo->size(), QSize(484, 428));
    EXPECT_EQ(memo->minimumSize(), QSize(300, 250));
    // The options carry no caption, so the class's default text appears.
    EXPECT_EQ(memo->CaptionLabel()->text(), QStringLiteral("메모작성"));
    EXPECT_TRUE(memo->CaptionButton(TSkinHit::Maximize)->isVisible());
    Grab(*memo).save(ScreenshotPath(QStringLiteral("webforms/popup-writememo")));

    TFrmWebView* password =
        Open(QStringLiteral("TFrmChangePwd"),
             PopupOptions(QStringLiteral("changepwd"), 14, QSize(305, 240)), "#ffffff", {600, 60});
    EXPECT_EQ(password->CaptionLabel()->text(), QStringLiteral("비밀번호 변경"));
    EXPECT_FALSE(password->CaptionButton(TSkinHit::Maximize)->isVisible());
    EXPECT_FALSE(password->CaptionButton(TSkinHit::Minimize)->isVisible());
    Grab(*password).save(ScreenshotPath(QStringLiteral("webforms/popup-changepwd")));

    WindowOptions named = PopupOptions(QStringLiteral("chat"), 10, QSize(384, 562));
    named.Caption = QStringLiteral("홍길동과 대화");
    TFrmWebView* chat = Open(QStringLiteral("TFrmChat"), named, "#e8f0ff", {600, 360});
    EXPECT_EQ(chat->CaptionLabel()->text(), QStringLiteral("홍길동과 대화"));
    // The options give no minimum size, so the class's own is used.
    EXPECT_EQ(chat->minimumSize(), QSize(250, 300));
    Grab(*chat).save(ScreenshotPath(QStringLiteral("webforms/popup-chat")));

    // The shortcut-key guide: its designed size, the close button only, its own caption.
    TFrmWebView* keys =
        Open(QStringLiteral("TFrmShortcutKey"),
             PopupOptions(QStringLiteral("shortcutkey"), 21, QSize(0, 0)), "#ffffff", {60, 520});
    EXPECT_EQ(keys->size(), QSize(277, 413));
    EXPECT_EQ(keys->CaptionLabel()->text(), QStringLiteral("단축키 안내"));
    EXPECT_FALSE(keys->CaptionButton(TSkinHit::Maximize)->isVisible());
    EXPECT_FALSE(keys->CaptionButton(TSkinHit::Minimize)->isVisible());
    Grab(*keys).save(ScreenshotPath(QStringLiteral("webforms/popup-shortcutkey")));

    // The registry knows each window by its kind's class.
    EXPECT_EQ(TFrmBase::FindFormByBrowserHWnd(QStringLiteral("TFrmChat"), chat->BrowserView()),
              chat);
    // The memo's view is known, but its window is a TFrmWriteMemo; class and view have to match
    // together.
    EXPECT_EQ(TFrmBase::FindFormByBrowserHWnd(QStringLiteral("TFrmChat"), memo->BrowserView()),
              nullptr);

    // Escape in the window closes it (key preview); it frees itself.
    QPointer<TFrmWebView> closing = password;
    password->activateWindow();
    ASSERT_TRUE(WaitActive(*password));
    QTest::keyClick(password, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 30000));
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        UsePrivateSettings();
        // Has to be set before the application object exists, for Qt WebEngine to share its OpenGL
        // contexts.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    });
}
