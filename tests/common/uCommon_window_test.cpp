/*
 * Checks window placement, message boxes, opacity, text shortening, zoom and picture scaling
 * without a real display. The TwoMonitors suite writes a screen layout file, points Qt's offscreen
 * platform at it and then creates one application that its tests share. The left monitor covers x
 * from 0 to 999 and the right one from 1000 to 1999, and the positions in the tests are chosen
 * against that border. The zoom and picture tests need no application and stand outside the
 * fixture.
 */
#include "uCommon_window.h"
#include "uCommon_image.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two monitors side by side, 1000 x 800 each, on the offscreen platform.
class TwoMonitors : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        config_ = std::make_unique<QTemporaryDir>();
        const QString path = config_->filePath("screens.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(R"({"screens": [
            {"name": "left", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96},
            {"name": "right", "x": 1000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96}
        ]})");
        file.close();
        // Must be set before the application is created, because Qt picks and configures its
        // platform in that constructor; the layout file has to be complete by then too.
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static and not locals of this function.
        static int argc = 1;
        static char name[] = "window_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }

    // The application ends before the program's own statics do.
    static void TearDownTestSuite() {
        app_.reset();
        config_.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> config_;
    static inline std::unique_ptr<QApplication> app_;
};

TEST_F(TwoMonitors, RectangleMustLieWithinOneMonitor) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_TRUE(TCommonClass::IsRectOnScreen(QRect(0, 0, 1000, 800)));  // edges touch
    // Lies wholly on the right monitor, so a check against the first screen alone would fail.
    EXPECT_TRUE(TCommonClass::IsRectOnScreen(QRect(1100, 100, 200, 200)));
    EXPECT_FALSE(TCommonClass::IsRectOnScreen(QRect(900, 100, 200, 200)));  // spans both
    EXPECT_FALSE(TCommonClass::IsRectOnScreen(QRect(-10, 0, 100, 100)));

    EXPECT_TRUE(TCommonClass::RectContains(QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)));
    // The inner rectangle starts at x 5 and is 6 wide, so it ends at 11, one past the outer edge
    // at 10.
    EXPECT_FALSE(TCommonClass::RectContains(QRect(0, 0, 10, 10), QRect(5, 5, 6, 5)));
}

TEST_F(TwoMonitors, WindowsAreCentredAndFindTheirMonitor) {
    QWidget other, window;
    // Odd sizes make the halving visible: (401 - 100) / 2 is 150 and (301 - 100) / 2 is 100, both
    // rounded down.
    other.setGeometry(1100, 100, 401, 301);
    window.resize(100, 100);
    other.show();
    window.show();
    TCommonClass::CenterWindowOn(&window, &other);
    const QRect frame = other.frameGeometry();
    EXPECT_EQ(window.frameGeometry().topLeft(),
              frame.topLeft() + QPoint((401 - 100) / 2, (301 - 100) / 2));
    // The result is in desktop coordinates, starting at x 1000, and equals the whole monitor
    // because nothing reserves space on this platform.
    EXPECT_EQ(TCommonClass::GetMonitorWorkArea(&other), QRect(1000, 0, 1000, 800));

    other.setWindowTitle(QString::fromUtf8("대화"));
    EXPECT_EQ(TCommonClass::GetWindowCaption(&other), QString::fromUtf8("대화"));
    EXPECT_EQ(TCommonClass::GetWindowCaption(nullptr), "");
    EXPECT_EQ(TCommonClass::GetWindowClassName(&other), "QWidget");
}

TEST_F(TwoMonitors, MessageBoxOpensOnTheActiveWindowsMonitorAndReportsTheButton) {
    QWidget active;
    active.setGeometry(1200, 200, 300, 200);
    active.show();
    active.activateWindow();
    QApplication::setActiveWindow(&active);

    QRect shownAt;
    QString defaultText;
    // ShowMessageBox does not return until a button is pressed, so the click is queued beforehand
    // and runs in the box's own event loop. Position and default button are copied out there,
    // while the box still exists.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownAt = box->frameGeometry();
        defaultText = box->defaultButton()->text();
        box->button(QMessageBox::No)->click();
    });
    const int pressed = TCommonClass::ShowMessageBox(
        "Delete?", "Question", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);

    EXPECT_EQ(pressed, IDNO);
    // The active window starts at x 1200, so a box placed on the primary monitor would fail here.
    EXPECT_TRUE(QRect(1000, 0, 1000, 800).contains(shownAt)) << shownAt.x() << "," << shownAt.y();
    // MB_DEFBUTTON2 picks the second of Yes and No. The expected label is taken from a fresh box,
    // so the check holds whatever language or shortcut mark the buttons carry.
    EXPECT_EQ(
        defaultText,
        QMessageBox(QMessageBox::NoIcon, "", "", QMessageBox::No).button(QMessageBox::No)->text());
}

TEST_F(TwoMonitors, WindowAlphaLevels) {
    struct Case {
        int level;
        bool slider;
        int alpha;
    };
    // In slider mode 55 is added and the sum is capped: 100 gives 155, and 250 gives 305, which
    // becomes 255. A negative level gives 0 in both modes, not 54, and without slider mode the
    // level is used as it is, up to 255.
    const Case cases[] = {{200, true, 255}, {0, true, 55},  {100, true, 155},  {250, true, 255},
                          {-1, true, 0},    {-1, false, 0}, {300, false, 255}, {128, false, 128}};
    QWidget window;
    for (const Case& item : cases) {
        TCommonClass::SetWindowAlpha(&window, item.level, item.slider);
        // Opacity is a fraction from 0 to 1, so it is scaled back and rounded before the
        // comparison with the whole alpha value.
        EXPECT_EQ(qRound(window.windowOpacity() * 255), item.alpha) << item.level;
    }
}

TEST_F(TwoMonitors, EllipsisCutsTextThatDoesNotLeaveRoomForTheDots) {
    const QFontMetrics metrics(QApplication::font());
    const int dots = metrics.horizontalAdvance("...");
    const QString text = "abcdefghij";
    const int whole = metrics.horizontalAdvance(text);
    QSize size;

    // The text stays whole only if its width plus that of the dots is within the limit; size
    // receives the width of the text that is returned.
    EXPECT_EQ(TCommonClass::GetEllipsisText(text, metrics, size, whole + dots), text);
    EXPECT_EQ(size.width(), whole);

    const QString cut = TCommonClass::GetEllipsisText(text, metrics, size, whole);  // fits, no room
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
    EXPECT_LE(size.width(), whole);
    // Without its three dots the result must be an unchanged beginning of the text.
    EXPECT_TRUE(text.startsWith(cut.chopped(3)));

    // A limit as wide as the dots leaves no room for a letter, and the result is empty instead of
    // dots alone.
    EXPECT_EQ(TCommonClass::GetEllipsisText(text, metrics, size, dots), "");
    EXPECT_EQ(TCommonClass::GetEllipsisText("", metrics, size, 500), "");
}

TEST(Zoom, PercentAndLevel) {
    // One level is 25 percent, counted from 100: 110 gives 10 / 25 = 0.4 and 75 gives -1. Both
    // directions are checked, so a percentage survives the round trip.
    const std::pair<int, double> cases[] = {{100, 0}, {110, 0.4}, {125, 1}, {150, 2}, {75, -1}};
    for (const auto& [percent, level] : cases) {
        EXPECT_DOUBLE_EQ(TCommonClass::PercentToZoomLevel(percent), level);
        EXPECT_EQ(TCommonClass::ZoomLevelToPercent(level), percent);
    }
}

TEST(ScaledBitmap, KeepsProportionsWithinTheBox) {
    struct Case {
        QSize image;
        QSize scaled;
    };
    // The box is 200 x 150. For 400 x 200 the width decides and the factor is 0.5; for 333 x 1000
    // the height decides, and 333 * 0.15 = 49.95 is cut to 49.
    const Case cases[] = {
        {{400, 200}, {200, 100}}, {{100, 300}, {50, 150}},
        {{300, 300}, {200, 150}}, {{199, 149}, {199, 149}},  // smaller in both sides: unchanged
        {{250, 100}, {200, 80}},  {{333, 1000}, {49, 150}},
    };
    for (const Case& item : cases) {
        QImage image(item.image, QImage::Format_RGB32);
        image.fill(Qt::white);
        EXPECT_EQ(TCommonClass::GetScaledCenteredBitmap(image, 200, 150).size(), item.scaled)
            << item.image.width() << "x" << item.image.height();
    }
}

}  // namespace
