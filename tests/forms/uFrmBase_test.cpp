// Client windows on a real display: which window becomes active when one closes, placement
// from stored positions, flashing, shaking, the key preview and only-border mode.
#include "uFrmBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "uFrmFoo.h"
#include "uFrmShadow.h"
#include "uMButtonImage.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

using namespace windowtest;

namespace {

// Only the size of geometry is used. Automatic placement is off, so the position is the one that
// Open() moves the window to.
WindowOptions Options(const QString& key, QRect geometry = QRect(0, 0, 360, 240)) {
    WindowOptions o;
    o.FormKeyName = key;
    o.DirectName = key + QStringLiteral(":1");
    o.Width = geometry.width();
    o.Height = geometry.height();
    o.PlaceWindow = false;
    return o;
}

// Shown at its place, active.
std::unique_ptr<TFrmBase> Open(const WindowOptions& options, QWidget* owner = nullptr,
                               QPoint at = {100, 100}) {
    // The waits run the event loop until the window is really there; 30 seconds is only the upper
    // limit. EXPECT is used because ASSERT cannot leave a function that returns a value.
    auto window = std::make_unique<TFrmBase>(options, owner);
    window->move(at);
    window->ShowForm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Shown(); }, 30000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    // A window that opens quietly or minimised never becomes active, so waiting for that would
    // only time out.
    if (options.Activate && !options.Minimized) {
        EXPECT_TRUE(WaitActive(*window)) << options.FormKeyName.toStdString();
    }
    return window;
}

// A failed ASSERT leaves this helper only; the calling test goes on with the failure recorded.
void Activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(WaitActive(window));
}

TEST(ClosingWindow, ReactivatesTheWindowActiveWhenItOpenedNotTheWindowManagersChoice) {
    auto first = Open(Options("app-first"), nullptr, {60, 60});
    auto popup = Open(Options("app-popup"), nullptr, {200, 200});  // opened while first was active
    // Opened last, so it is the window manager's likely choice after the close. Without it, first
    // could become active again even if the rule did nothing.
    auto other = Open(Options("app-other"), nullptr, {500, 300});
    Activate(*popup);
    popup->close();
    // The window manager picks the most recent one (other); 300 ms later the rule wins.
    EXPECT_TRUE(TFrmFoo::Instance().Pending());
    EXPECT_TRUE(WaitActive(*first)) << "active: " << ActiveWindow();
}

TEST(ClosingWindow, OwnerModalWindowHandsBackToItsOwner) {
    auto owner = Open(Options("app-main"), nullptr, {60, 60});
    WindowOptions modal = Options("app-setting");
    modal.OwnerModal = true;
    auto dialog = Open(modal, owner.get(), {200, 200});
    // The owner is blocked by Qt's modality and not by being disabled, so it still reports itself
    // enabled.
    EXPECT_TRUE(owner->isEnabled());
    EXPECT_TRUE(QApplication::activeModalWidget() == dialog.get());
    EXPECT_FALSE(dialog->CaptionButton(TSkinHit::Minimize)->isVisible());
    // A rival opened after the dialog: handing back to the owner must not be just a return to the
    // most recent window.
    auto other = Open(Options("app-other"), nullptr, {500, 300});
    Activate(*dialog);
    dialog->close();
    EXPECT_TRUE(WaitActive(*owner));
}

TEST(ClosingWindow, AnOwnerThatIsGoneIsNotTargeted) {
    auto first = Open(Options("app-first"), nullptr, {60, 60});
    // Never shown, so first is still the active window when popup opens and is what remains to
    // return to.
    auto owner = std::make_unique<TFrmBase>(Options("app-owner"), nullptr);
    auto popup = Open(Options("app-popup"), owner.get(), {200, 200});
    // popup is used and freed after this through its own pointer, so an owner must not delete its
    // windows as Qt children.
    owner.reset();
    popup->close();
    EXPECT_TRUE(WaitActive(*first));
}

TEST(DeferredActivation, FirstRequestWinsAndGoneOrMinimisedTargetsAreLeft) {
    auto a = Open(Options("app-a"), nullptr, {60, 60});
    auto b = Open(Options("app-b"), nullptr, {300, 100});
    auto c = Open(Options("app-c"), nullptr, {500, 300});
    TFrmFoo& foo = TFrmFoo::Instance();
    // c, opened last, is active now, so either request would be a visible change. While the one
    // for a is pending, the one for b is dropped.
    foo.ActivateWindowLater(a.get());
    foo.ActivateWindowLater(b.get());
    EXPECT_TRUE(WaitActive(*a));

    foo.ActivateWindowLater(c.get());
    // Minimised between the request and the timer: the target is skipped, not restored, and a
    // stays active.
    c->showMinimized();
    // The timer only ever fires late on a busy machine: wait for it, then give a wrong
    // activation time to show.
    QTest::qWait(TFrmFoo::DelayMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !foo.Pending(); }, 30000));
    QTest::qWait(200);
    EXPECT_EQ(ActiveWindow(), a->winId());

    {
        auto gone = std::make_unique<TFrmBase>(Options("app-gone"), nullptr);
        gone->ShowForm();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone->Shown(); }, 30000));
        Activate(*a);
        // The target is destroyed at the end of this block while its request is pending. The timer
        // must still fire and clear Pending() without touching it.
        foo.ActivateWindowLater(gone.get());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !foo.Pending(); }, 30000));

    // A window opened within the 300 ms cancels the pending re-activation.
    foo.ActivateWindowLater(b.get());
    auto fresh = Open(Options("app-fresh"), nullptr, {200, 400});
    EXPECT_FALSE(foo.Pending());
    // Waits past the moment at which the request for b would have fired, to show that it was
    // cancelled and not merely late.
    QTest::qWait(TFrmFoo::DelayMs + 100);
    EXPECT_EQ(ActiveWindow(), fresh->winId());
}

// What a window of kind "app-kept" left behind when it closed at geometry.
void StorePosition(QRect geometry) {
    // A widget that is never shown is enough to carry the geometry. The key must equal the
    // FormKeyName of the window that is to find it.
    QWidget closed;
    closed.setGeometry(geometry);
    TRegInfo::SetFormPosition(&closed, QStringLiteral("app-kept"), QString());
}

TEST(Showing, AWindowWithoutActivateAppearsOnTopButLeavesTheActiveWindowAlone) {
    auto active = Open(Options("app-main"), nullptr, {60, 60});
    WindowOptions quiet = Options("app-notice");
    quiet.Activate = false;
    auto notice = Open(quiet, nullptr, {120, 120});
    // Leaves time for an unwanted activation to show before the active window is checked.
    QTest::qWait(300);
    EXPECT_EQ(ActiveWindow(), active->winId());
    // The list runs from the bottom window to the top one, so its last entry is the topmost.
    const auto stacking = testsupport::ReadWindowState(TestDisplay()).stacking;
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back(), notice->winId());
}

TEST(Placement, StoredPositionIsRestoredAndOneOffEveryScreenIsNot) {
    WindowOptions o = Options("app-kept");
    o.PlaceWindow = true;
    o.KeepPosition = true;
    StorePosition(QRect(300, 250, 400, 300));
    // The {0, 0} given here is only a starting point: the stored position must win over it.
    auto kept = Open(o, nullptr, {0, 0});
    EXPECT_TRUE(kept->PositionRestored());
    EXPECT_EQ(kept->geometry(), QRect(300, 250, 400, 300));
    kept->close();

    // Written after kept has closed, so that a position saved on closing cannot replace it. It
    // lies off every screen and is dropped whole: the window gets its own 360x240 and not the
    // stored 400x300.
    StorePosition(QRect(-9000, -9000, 400, 300));
    auto lost = Open(o, nullptr, {0, 0});
    EXPECT_FALSE(lost->PositionRestored());
    EXPECT_TRUE(lost->screen()->availableGeometry().contains(lost->geometry()));
    EXPECT_EQ(lost->size(), QSize(360, 240));
}

TEST(Placement, ZeroSizeAndOversizeStillGiveAVisibleWindow) {
    WindowOptions zero = Options("app-zero");
    // Zero and negative sizes are raised to at least 160x40.
    zero.Width = 0;
    zero.Height = -5;
    zero.PlaceWindow = true;
    auto small = Open(zero, nullptr, {0, 0});
    EXPECT_GE(small->width(), 160);
    EXPECT_GE(small->height(), 40);
    WindowOptions huge = Options("app-huge");
    // On a screen smaller than this, moving is not enough: the window must be shrunk to lie wholly
    // inside the available area.
    huge.Width = 5000;
    huge.Height = 4000;
    huge.PlaceWindow = true;
    auto big = Open(huge, nullptr, {0, 0});
    EXPECT_TRUE(big->screen()->availableGeometry().contains(big->geometry()));
}

TEST(Flash, OnlyAnInactiveWindowFlashesAndActivationStopsIt) {
    auto window = Open(Options("chat"), nullptr, {100, 100});
    // The window is active here, so the request is ignored; once other has taken the activation,
    // the same call starts the flashing.
    window->FlashAction(true);
    EXPECT_FALSE(window->Flashing());
    auto other = Open(Options("app-other"), nullptr, {400, 300});
    window->FlashAction(true);
    EXPECT_TRUE(window->Flashing());
    Activate(*window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Flashing(); }, 1000));
}

TEST(Shake, ReturnsToItsPlace) {
    auto window = Open(Options("app-shake"), nullptr, {300, 300});
    const QPoint start = window->pos();
    TFrmBase::StartShake(window.get(), false);
    EXPECT_TRUE(window->Shaking());
    // Long enough for the first displacement, short enough to catch the window still shaking.
    QTest::qWait(60);
    EXPECT_NE(window->pos(), start);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Shaking(); }, 30000));
    // Waited for apart from the flag, because the window system may report the last move a little
    // later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == start; }, 1000));
}

// A page's stand-in: a field that takes the keyboard; what is run in it is kept.
class TRecordingBrowser : public THostedBrowser {
public:
    // The main page's field is never put into a window, so it must be freed here. A hosted field
    // may already have gone with its window; the QPointer is then null and the delete does
    // nothing.
    ~TRecordingBrowser() override { delete FView.data(); }
    QWidget* View() const override { return FView; }
    void SetZoomPercent(int) override {}
    void RunScript(const QString& script) override { Scripts << script; }
    void RequestClose() override {}
    QStringList Scripts;

private:
    // A line edit accepts keyboard focus, which a bare QWidget does not by default; the focus
    // check in the sizing test depends on it.
    QPointer<QLineEdit> FView = new QLineEdit;
};

TEST(SizeMove, AWindowTheUserSizedTakesTheActivationBackOnceItSettlesAndOnlyThen) {
    // Set before the window is made so that it gets a band, and taken back at the end because the
    // setting is shared by all windows of the program.
    TFrmShadow::SetForcedForTests(true);
    TRecordingBrowser mainPage;
    // Registers a page that lives on this test's stack, so it is unregistered before the test
    // returns.
    TFrmBase::SetChromiumMain(&mainPage);
    auto window = std::make_unique<TFrmBase>(Options("app-sized"), nullptr);
    window->HostBrowser(std::make_unique<TRecordingBrowser>(), false);
    window->move(200, 200);
    window->ShowForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Shown(); }, 30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    ASSERT_TRUE(WaitActive(*window));
    window->SetBrowserGotFocus(true);
    TFrmShadow* band = window->Shadow();
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return band->isVisible(); }, 30000));
    auto other = Open(Options("app-other"), nullptr, {650, 200});
    testsupport::XTestPointer pointer(TestDisplay());
    ASSERT_TRUE(pointer.ok());

    // The program's own moves leave the activation where it is, also after a click on the
    // caption that moved nothing.
    const QPoint caption = window->mapToGlobal(QPoint(60, 15));
    // Press and release at the same spot: a caption click that starts no move. The shake that
    // follows must not be mistaken for a move by the user.
    pointer.moveTo(caption.x(), caption.y());
    QTest::qWait(50);
    pointer.press();
    QTest::qWait(60);
    pointer.release();
    ASSERT_TRUE(WaitActive(*window));
    QTest::qWait(600);  // the click has settled
    Activate(*other);
    TFrmBase::StartShake(window.get(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Shaking(); }, 30000));
    // Longer than the settling time, so a wrong activation would have happened by now.
    QTest::qWait(800);
    EXPECT_EQ(ActiveWindow(), other->winId());

    // The user sizes it by its band: once it has settled it is the active window again, its
    // page has the keyboard and the main page hears of it.
    mainPage.Scripts.clear();
    // Four pixels outside the right edge, on the band. Dragging it 60 pixels outward makes the
    // width 360 + 60 = 420.
    const QPoint right(window->geometry().right() + 4, window->geometry().center().y());
    Drag(pointer, right, right + QPoint(60, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 420; }, 30000));
    EXPECT_TRUE(WaitActive(*window, 5000)) << "active: " << ActiveWindow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == window->BrowserView(); }, 5000));
    // The name in the script is the window's DirectName, which Options() builds as key plus ":1".
    const QString active = QStringLiteral("window.onActiveWindow(\"app-sized:1\", true);");
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainPage.Scripts.contains(active); }, 5000))
        << mainPage.Scripts.join(u'\n').toStdString();
    TFrmBase::SetChromiumMain(nullptr);
    TFrmShadow::SetForcedForTests(false);
}

TEST(KeyPreview, EscapeClosesOnlyAWindowThatAsksForIt) {
    auto plain = Open(Options("app-plain"), nullptr, {100, 100});
    QTest::keyClick(plain.get(), Qt::Key_Escape);
    EXPECT_TRUE(plain->isVisible());
    WindowOptions o = Options("app-esc");
    o.KeyPreview = true;
    auto previewing = Open(o, nullptr, {300, 300});
    QTest::keyClick(previewing.get(), Qt::Key_Escape);
    EXPECT_FALSE(previewing->isVisible());
}

TEST(OnlyBorder, DropsTheCaptionAndTheMainWindowNeverDoes) {
    WindowOptions o = Options("postit");
    o.BorderSwitchable = true;
    auto note = Open(o, nullptr, {100, 100});
    // In 360x240 the caption takes the top 35 pixels, the sides 1 each and the bottom 4: 358x201
    // are left. With only the border, 1 pixel goes on each side, leaving 358x238.
    EXPECT_EQ(note->PanelBase()->geometry(), QRect(1, 35, 358, 201));
    note->ChangeOnlyBorderForm(true);
    EXPECT_EQ(note->PanelBase()->geometry(), QRect(1, 1, 358, 238));
    EXPECT_FALSE(note->CaptionLabel()->isVisible());
    // The button is moved above the window's top edge, so its position is checked and not its
    // visibility.
    EXPECT_LT(note->CaptionButton(TSkinHit::Close)->y(), 0);
    note->ChangeOnlyBorderForm(false);
    EXPECT_EQ(note->PanelBase()->geometry(), QRect(1, 35, 358, 201));

    WindowOptions m = Options("app-main");
    // Replaces the "app-main:1" from Options(): this name marks the main window, which refuses the
    // mode although it is set as switchable.
    m.DirectName = QStringLiteral("app-main:0");
    m.BorderSwitchable = true;
    auto main = Open(m, nullptr, {300, 300});
    main->ChangeOnlyBorderForm(true);
    EXPECT_FALSE(main->OnlyBorder());
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { UsePrivateSettings(); });
}
