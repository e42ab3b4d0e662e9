/*
 * Checks how a picture holding three button states is cut, and which state a button shows for
 * presses, fixed types and the pointer's arrival. Strip paints the states red, green and blue, so
 * the one pixel read by Shown tells which of normal, over and down is on display. The first test
 * calls the cutting function directly; the others give a button its picture, switch the effect on
 * and then send it events. The last test needs the application to have no active window when it
 * starts, so the tests before it never show one.
 */
#include "uMButtonImage.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Three states of w x h, filled red, green and blue, stacked or side by side.
QImage Strip(int w, int h, bool horizontal) {
    QImage strip(horizontal ? w * 3 : w, horizontal ? h : h * 3, QImage::Format_ARGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // State i begins i widths to the right or i heights down. In a stacked 14x14
                // strip, green fills rows 14 to 27.
                strip.setPixelColor(horizontal ? i * w + x : x, horizontal ? y : i * h + y,
                                    colours[i]);
            }
        }
    }
    return strip;
}

QColor Shown(const TMButtonImage& button) {
    return button.Shown().pixelColor(0, 0);
}

TEST(ButtonStrip, CutsThreeEqualStatesEitherWay) {
    struct Case {
        QImage strip;
        TMouseDirection direction;
        QSize state;
    };
    // The 14x15 case has a strip 45 pixels tall, so a cut that assumed square states of the
    // strip's width would fail on it.
    const Case cases[] = {
        {Strip(14, 14, false), TMouseDirection::mdVertical, {14, 14}},
        {Strip(14, 14, true), TMouseDirection::mdHorizontal, {14, 14}},
        {Strip(14, 15, false), TMouseDirection::mdVertical, {14, 15}},
    };
    for (const auto& c : cases) {
        const TButtonStates states = CutButtonStrip(c.strip, c.direction);
        EXPECT_EQ(states.Normal.size(), c.state);
        // The first pixel of one state and the last of another are read, so a cut that began a row
        // or column too early would show red here instead of green.
        EXPECT_EQ(states.Over.pixelColor(0, 0), QColor(Qt::green));
        EXPECT_EQ(states.Down.pixelColor(c.state.width() - 1, c.state.height() - 1),
                  QColor(Qt::blue));
    }
    // A null picture is valid input and gives a null state, so callers can cut before a picture is
    // set.
    EXPECT_TRUE(CutButtonStrip(QImage(), TMouseDirection::mdVertical).Normal.isNull());
}

TEST(ImageButton, PressShowsDownAndReleaseShowsNormalEvenOverTheButton) {
    QWidget window;
    // The window owns the button and deletes it at the end of the test, hence no delete here.
    auto* button = new TMButtonImage(&window);
    button->SetPicture(Strip(14, 14, false));
    EXPECT_EQ(button->size(), QSize(14, 42));  // the whole strip while the effect is off
    button->SetMouseEffect(true);
    EXPECT_EQ(button->size(), QSize(14, 14));
    EXPECT_EQ(Shown(*button), QColor(Qt::red));
    int clicks = 0;
    QObject::connect(button, &TMButtonImage::Clicked, [&] { ++clicks; });
    QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(Shown(*button), QColor(Qt::blue));
    QTest::mouseRelease(button, Qt::LeftButton, {}, {5, 5});
    // The pointer is still at (5, 5), inside the button, yet the release goes back to red and not
    // to the green over state.
    EXPECT_EQ(Shown(*button), QColor(Qt::red));
    EXPECT_EQ(clicks, 1);
    // Released elsewhere: no click.
    QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
    // The button is 14x14, so (40, 40) is outside it. The release still goes to the button that
    // took the press, which must then drop the click.
    QTest::mouseRelease(button, Qt::LeftButton, {}, {40, 40});
    EXPECT_EQ(clicks, 1);
}

TEST(ImageButton, FixedTypesShowTheirStateAndANewStripIsCutAgain) {
    TMButtonImage button;
    button.SetPicture(Strip(14, 14, false));
    button.SetMouseEffect(true);
    button.SetMouseEffectType(TMouseType::mtMouseOver);
    EXPECT_EQ(Shown(button), QColor(Qt::green));
    // A fixed type outranks the mouse: the press does not turn the button blue.
    QTest::mousePress(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(Shown(button), QColor(Qt::green));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, {5, 5});
    button.SetMouseEffectType(TMouseType::mtMouseDown);
    EXPECT_EQ(Shown(button), QColor(Qt::blue));

    // The effect is off while strip and direction change, so the cut made on switching it on again
    // sees both new values: 60x10 side by side gives states of 20x10. The fixed pressed type
    // survives the switch, hence blue below.
    button.SetMouseEffect(false);
    button.SetPicture(Strip(20, 10, true));
    button.SetMouseEffectDirection(TMouseDirection::mdHorizontal);
    button.SetMouseEffect(true);
    EXPECT_EQ(button.Shown().size(), QSize(20, 10));
    EXPECT_EQ(Shown(button), QColor(Qt::blue));
}

TEST(ImageButton, EnteringShowsOverAlsoWhileAnotherProgramIsActiveButOnlyAnActiveOneTracks) {
    // The event is sent straight to the button, so the test does not depend on where the real
    // pointer is.
    auto enter = [](TMButtonImage& button) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &event);
    };
    auto leave = [](TMButtonImage& button) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&button, &event);
    };
    // No window of the application is active.
    TMButtonImage idle;
    idle.SetPicture(Strip(14, 14, false));
    idle.SetMouseEffect(true);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    enter(idle);
    EXPECT_EQ(Shown(idle), QColor(Qt::green));
    // Looks and tracking are separate: the button turned green, but it is not recorded as holding
    // the pointer while the application is inactive.
    EXPECT_FALSE(idle.MouseInside());
    EXPECT_EQ(TMButtonImage::TrackedButton(), nullptr);
    leave(idle);
    EXPECT_EQ(Shown(idle), QColor(Qt::red));

    QWidget window;
    auto* tracked = new TMButtonImage(&window);
    tracked->SetPicture(Strip(14, 14, false));
    tracked->SetMouseEffect(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    enter(*tracked);
    EXPECT_EQ(Shown(*tracked), QColor(Qt::green));
    EXPECT_TRUE(tracked->MouseInside());
    // TrackedButton is static, one record shared by all buttons, so leaving has to clear it or it
    // would go on naming a button the pointer has left.
    EXPECT_EQ(TMButtonImage::TrackedButton(), tracked);
    leave(*tracked);
    EXPECT_EQ(TMButtonImage::TrackedButton(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets can only be built while an application object exists, so it is created before the
    // tests run and outlives them.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
