// Skinned windows on a real display with a real window manager: moving and sizing through the
// window manager, maximising within the work area, staying on top, and how they look.
#include "uFrmSkinBase.h"

#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "uMButtonImage.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

using namespace windowtest;

namespace {

// The maximise test compares the work area's top with this same constant that main reserves, so a
// change here moves both together.
constexpr int StrutHeight = 30;

// One key serves as both names, which is why the transparency test reads its stored value back
// with "app-glass" given twice.
WindowOptions SkinOptions(const QString& key) {
    WindowOptions options;
    options.FormKeyName = key;
    options.DirectName = key;
    return options;
}

// Returns a window that is on screen and, if the checks held, at exactly the requested geometry.
// Failures are recorded with EXPECT, so the caller still receives the window and goes on. The skin
// is set before the window is shown, and each later drag or click counts on the geometry having
// settled here.
std::unique_ptr<TFrmSkin> ShownSkin(const WindowOptions& options, QRect geometry,
                                    const QString& caption = QStringLiteral("창 제목")) {
    auto window = std::make_unique<TFrmSkin>(options);
    window->SetSkin(true, options.FormKeyName, options.DirectName);
    window->setGeometry(geometry);
    window->SetCaptionText(caption);
    EXPECT_TRUE(ShowAndWait(*window));
    // The window manager may place a new window by its own rules; the tests start from a
    // known place.
    if (!QTest::qWaitFor([&] { return window->geometry() == geometry; }, 1000)) {
        // A second request after one second overrides a placement by the window manager. Its
        // answer arrives asynchronously, so the long wait below decides, not this call.
        window->setGeometry(geometry);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == geometry; }, 30000))
        << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
    return window;
}

// Works for top-level windows, whose geometry is in screen coordinates. For a window at (100, 100)
// the local point (150, 15) becomes (250, 115).
QPoint Global(const QWidget& window, QPoint local) {
    return window.geometry().topLeft() + local;
}

// A user's click on a caption button, once the button has seen the pointer arrive.
void Click(testsupport::XTestPointer& pointer, QWidget& window, TMButtonImage* button) {
    // A button reports the pointer as inside only while a window of the application is active, so
    // without this step the wait for MouseInside below would run out.
    window.activateWindow();
    EXPECT_TRUE(WaitActive(window));
    // The button's geometry is relative to its parent, so this is right only for buttons placed
    // directly in the window.
    const QPoint at = Global(window, button->geometry().center());
    pointer.moveTo(at.x(), at.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->MouseInside(); }, 30000));
    pointer.press();
    // The event loop runs between press and release, so the button handles the press before the
    // release is sent.
    QTest::qWait(30);
    pointer.release();
}

TEST(SkinnedWindow, MovesByItsCaptionAndSizesByItsCornerThroughTheWindowManager) {
    auto window = ShownSkin(SkinOptions("app-about"), QRect(100, 100, 400, 300));
    testsupport::XTestPointer pointer(TestDisplay());
    ASSERT_TRUE(pointer.ok());

    // The drag covers (120, 80), which takes the window from (100, 100) to (220, 180) and must
    // leave its size alone.
    Drag(pointer, Global(*window, {150, 15}), Global(*window, {270, 95}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == QPoint(220, 180); }, 30000))
        << window->pos().x() << "," << window->pos().y();
    EXPECT_EQ(window->size(), QSize(400, 300));

    // (399, 299) is the last pixel of a 400x300 window. Global reads the position again, so this
    // drag starts from where the first one ended, and moving by (100, 50) gives 500x350.
    Drag(pointer, Global(*window, {399, 299}), Global(*window, {499, 349}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(500, 350); }, 30000))
        << window->width() << "x" << window->height();
    EXPECT_EQ(window->pos(), QPoint(220, 180));

    // The close button: press, slip onto the minimise button, release: nothing happens.
    const QRect close = window->CaptionButton(TSkinHit::Close)->geometry();
    // Both rectangles are read after the resize, since a wider window can place its buttons
    // elsewhere.
    const QRect minimize = window->CaptionButton(TSkinHit::Minimize)->geometry();
    Drag(pointer, Global(*window, close.center()), Global(*window, minimize.center()));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST(SkinnedWindow, MaximisesOntoTheWorkAreaAndSwapsTheButton) {
    auto window = ShownSkin(SkinOptions("app-setting"), QRect(200, 200, 420, 320));
    const QRect workArea = window->screen()->availableGeometry();
    // Without the reserved strip, a window covering the whole screen height could pass for one
    // that respects the work area, so the test stops here if the strip is absent.
    ASSERT_EQ(workArea.top(), StrutHeight) << "the test display reserves a strip at the top";
    testsupport::XTestPointer pointer(TestDisplay());
    TMButtonImage* maxButton = window->CaptionButton(TSkinHit::Maximize);
    // Kept as a separate image, because the button's own picture is swapped on maximising and must
    // equal this one again after restoring.
    const QImage maximizeLook = maxButton->Picture();
    Click(pointer, *window, maxButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }, 30000));
    // Waited for apart from the state, as the maximised flag and the new geometry need not arrive
    // together.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == workArea; }, 30000))
        << "maximised to " << window->geometry().x() << "," << window->geometry().y() << " "
        << window->width() << "x" << window->height();
    EXPECT_TRUE(window->MaximizedLayout());
    EXPECT_NE(maxButton->Picture(), maximizeLook);
    EXPECT_EQ(maxButton->Picture().height(), 45);  // the restore strip
    // No sizing at the edges of a maximised window.
    EXPECT_EQ(window->HitTest({0, 100}), TSkinHit::Caption);

    // Restoring goes through the system action directly instead of a second click, so the way back
    // does not depend on pointer handling.
    window->SystemButtonAction(TSkinHit::Restore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isMaximized(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(420, 320); }, 30000));
    EXPECT_EQ(maxButton->Picture(), maximizeLook);
}

TEST(SkinnedWindow, AFixedSizeWindowIsNeverMaximisedAndOnlyDrags) {
    WindowOptions fixed = SkinOptions("app-fixed");
    fixed.FixedSize = true;
    auto window = ShownSkin(fixed, QRect(200, 200, 300, 200));
    EXPECT_FALSE(window->CaptionButton(TSkinHit::Maximize)->isVisible());
    EXPECT_EQ(window->HitTest({0, 100}), TSkinHit::Caption);
    // The hidden button does not stop a call from code, so the window itself must refuse. State
    // and size are checked together: leaving the maximised state is not enough if the window stays
    // stretched.
    window->showMaximized();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->isMaximized() && window->size() == QSize(300, 200); }, 30000));
}

TEST(SkinnedWindow, StaysOnTopOfAWindowActivatedLater) {
    WindowOptions pinned = SkinOptions("app-pinned");
    pinned.ShowStayOnTopButton = true;
    auto top = ShownSkin(pinned, QRect(100, 100, 300, 200));
    ASSERT_TRUE(top->StayOnTopButton()->isVisible());
    testsupport::XTestPointer pointer(TestDisplay());
    Click(pointer, *top, top->StayOnTopButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->StayOnTop(); }, 30000));

    // The two rectangles overlap, so the stacking order decides which window is seen in the shared
    // part.
    auto other = ShownSkin(SkinOptions("app-other"), QRect(150, 150, 300, 200));
    other->activateWindow();
    ASSERT_TRUE(WaitActive(*other));
    // Activating a window normally raises it. The pause gives the window manager time to do so,
    // otherwise the order could be read before a failing pin shows.
    QTest::qWait(200);
    const auto stacking = testsupport::ReadWindowState(TestDisplay()).stacking;
    // The index serves as height: the list runs from the bottom window to the top one, so a larger
    // index means nearer the viewer.
    const auto position = [&](const QWidget& w) {
        return std::find(stacking.begin(), stacking.end(), w.winId()) - stacking.begin();
    };
    EXPECT_GT(position(*top), position(*other)) << "the pinned window is below the active one";
    EXPECT_TRUE(top->isVisible());
}

// The name goes into the picture's file name and into failure messages, so it must be unique
// within the table or pictures overwrite each other.
struct SchemeShot {
    const char* name;
    QString scheme;
};

// Pictures of a window in each scheme and caption-button state, with a few pixels checked:
// the caption colour, the white centre, and the close button's look per state.
TEST(SkinnedWindow, ScreenshotsOfEachSchemeAndButtonState) {
    const SchemeShot schemes[] = {
        {"default", QString()},
        {"blue", QStringLiteral("#fdfdfd:#eef3f8:#1d4f91:#ffffff:#b8c8de:#1d4f91")},
        {"green", QStringLiteral("#fdfdfd:#f0f5ef:#2e6b3a:#ffffff:#c0d8c4:#2e6b3a")},
        {"slate", QStringLiteral("#fdfdfd:#f4f6f8:#56606b:#ffffff:#c9ced4:#0b74c4")},
    };
    WindowOptions options = SkinOptions("app-shots");
    options.ShowStayOnTopButton = true;
    options.ShowTransparencyGrip = true;
    auto window = ShownSkin(options, QRect(300, 300, 420, 260), QStringLiteral("스킨 창 Skin"));
    window->activateWindow();
    ASSERT_TRUE(WaitActive(*window));
    testsupport::XTestPointer pointer(TestDisplay());
    const QRect close = window->CaptionButton(TSkinHit::Close)->geometry();
    // A point in the empty centre, away from the caption buttons, where the pointer rests for the
    // normal picture.
    const QPoint away = Global(*window, {60, 150});
    for (const SchemeShot& shot : schemes) {
        window->SetColorScheme(shot.scheme, false, true);
        // The previous round left the pointer on the close button. It has to go first, or the
        // normal picture would show the mouse-over look.
        pointer.moveTo(away.x(), away.y());
        QTest::qWait(150);
        const QImage normal = Grab(*window);
        ASSERT_FALSE(normal.isNull());
        normal.save(ScreenshotPath(QStringLiteral("forms/skin-%1-normal").arg(shot.name)));
        // Asked from the window after the scheme is set, not written in the table, so one set of
        // checks serves all four schemes.
        const QColor caption = window->SchemeColors()[CaptionBgColor];
        EXPECT_EQ(normal.pixelColor(200, 4), caption) << shot.name;
        EXPECT_EQ(normal.pixelColor(0, 150), caption) << shot.name << ": left border";
        // In a window 260 pixels tall the centre spans rows 35 to 255 by the rules of SkinPieces,
        // so these rows sample it near the top, in the middle and lower down.
        for (int y : {40, 150, 220}) {
            EXPECT_EQ(normal.pixelColor(200, y), QColor(Qt::white)) << shot.name << " y " << y;
        }
        // The close button's corner pixel: caption colour in the normal look.
        EXPECT_EQ(normal.pixelColor(close.topLeft()), caption) << shot.name;

        // One pixel in from the corner puts the pointer inside the button, while the colour checks
        // read the corner pixel itself.
        const QPoint onClose = Global(*window, close.topLeft() + QPoint(1, 1));
        pointer.moveTo(onClose.x(), onClose.y());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->CaptionButton(TSkinHit::Close)->MouseInside(); }, 30000));
        QTest::qWait(100);
        const QImage over = Grab(*window);
        over.save(ScreenshotPath(QStringLiteral("forms/skin-%1-over").arg(shot.name)));
        EXPECT_NE(over.pixelColor(close.topLeft()), caption) << shot.name << ": mouse over";

        // The pressed look is forced by type instead of by a real press, so no click can close the
        // window before the next scheme.
        window->CaptionButton(TSkinHit::Close)->SetMouseEffectType(TMouseType::mtMouseDown);
        QTest::qWait(100);
        const QImage down = Grab(*window);
        down.save(ScreenshotPath(QStringLiteral("forms/skin-%1-pressed").arg(shot.name)));
        EXPECT_NE(down.pixelColor(close.topLeft()), over.pixelColor(close.topLeft()))
            << shot.name << ": pressed";
        // Back to following the pointer. Left at the fixed type, the button would look pressed in
        // the next round's normal picture.
        window->CaptionButton(TSkinHit::Close)->SetMouseEffectType(TMouseType::mtAuto);
    }
}

TEST(SkinnedWindow, TransparencyIsKeptAndStoredWithoutACompositor) {
    WindowOptions options = SkinOptions("app-glass");
    options.ShowTransparencyGrip = true;
    auto window = ShownSkin(options, QRect(120, 420, 360, 200));
    window->SetTransparency(100);
    // A set value of 100 becomes alpha 100 + 68 = 168. The tolerance of 0.01 is about two and a
    // half alpha steps, narrow enough to tell this from the dragging rule, which would give 155.
    EXPECT_NEAR(window->windowOpacity(), 168 / 255.0, 0.01);
    // What is stored is the value as set, 100, not the alpha made from it.
    EXPECT_EQ(TRegInfo::GetFormTransparent(window.get(), "app-glass", "app-glass"), 100);
    window->SetTransparency(-3);  // out of range: opaque
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    // The strip has to be reserved before a test reads the screen's available geometry, so it
    // belongs to the setup and not to the maximise test.
    return testsupport::XvfbTestMain(argc, argv, [] {
        UsePrivateSettings();
        testsupport::ReserveTopStrut(TestDisplay(), StrutHeight);
    });
}
