// The rectangle capture on a real display: a window of known colour is dragged over with the
// pointer, and what the overlay hands back (and the data module saves as JPEG) shows it.

#include "uCaptureAreaFrm.h"

#include "RecordingDmMainHost.h"
#include "WindowTestSupport.h"
#include "uGlobal.h"
#include "uMainDM.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QColor Known(200, 30, 40);

struct CaptureTest : ::testing::Test {
    CaptureTest() {
        target.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        target.setAutoFillBackground(true);
        QPalette palette = target.palette();
        palette.setColor(QPalette::Window, Known);
        target.setPalette(palette);
        target.setGeometry(300, 200, 240, 160);
    }
    static QWidget* Overlay() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("FrmCaptureArea") && widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // The overlay is up and mapped on the display (a while on a busy machine).
    static bool OverlayShown() {
        return QTest::qWaitFor([] { return Overlay() != nullptr; }, 30000) &&
               QTest::qWaitForWindowExposed(Overlay(), 30000);
    }
    // The overlay waits for the user without a limit: when it is still up 30 s after the test's
    // steps (or never showed), the test fails and the overlay is closed, which ends its wait and
    // the test's. Checked by a timer: a wait here would hold the overlay's own loop.
    static void CloseIfStillUp() {
        auto* timer = new QTimer;
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, [=] {
            if (Overlay() != nullptr && !clock->hasExpired(30000)) {
                return;
            }
            if (QWidget* overlay = Overlay()) {
                ADD_FAILURE() << "the capture overlay is still up 30 s after the test's steps";
                overlay->close();
            }
            timer->stop();
            timer->deleteLater();
            delete clock;
        });
        timer->start(100);
    }
    // Once the overlay is up, the user drags from one point to another (screen coordinates).
    void DragWhenShown(QPoint from, QPoint to) {
        QTimer::singleShot(0, [this, from, to] {
            if (OverlayShown()) {
                QTest::qWait(300);
                windowtest::Drag(pointer, from, to);
            }
            CloseIfStillUp();
        });
    }
    void PressWhenShown(Qt::Key key) {
        QTimer::singleShot(0, [key] {
            if (OverlayShown()) {
                QTest::qWait(200);
                QTest::keyClick(Overlay(), key);
            }
            CloseIfStillUp();
        });
    }

    QWidget target;
    testsupport::XTestPointer pointer{windowtest::TestDisplay()};
};

bool MostlyKnownColour(const QImage& picture) {
    int near = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            near += qAbs(c.red() - Known.red()) < 24 && qAbs(c.green() - Known.green()) < 24 &&
                    qAbs(c.blue() - Known.blue()) < 24;
        }
    }
    return near > picture.width() * picture.height() * 9 / 10;
}

TEST_F(CaptureTest, TheDraggedAreaOfTheScreenComesBack) {
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(windowtest::ShowAndWait(target));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MostlyKnownColour(windowtest::Grab(target)); }, 30000));
    DragWhenShown({330, 230}, {450, 310});
    const std::optional<QImage> picture = TFrmCaptureArea::SelectScreenArea({});
    ASSERT_TRUE(picture.has_value());
    EXPECT_NEAR(picture->width(), 120, 2);
    EXPECT_NEAR(picture->height(), 80, 2);
    EXPECT_TRUE(MostlyKnownColour(*picture));
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(CaptureTest, TheDataModuleSavesTheCaptureAsJpegAndACancelSavesNothing) {
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(windowtest::ShowAndWait(target));
    QTemporaryDir local;
    AppInfo.LocalAppDataPath = local.path() + '/';
    RecordingDmMainHost host;
    TDmMain dm(host);

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_F8}) {
        PressWhenShown(key);
        EXPECT_TRUE(dm.CaptureRectangle(QStringLiteral("app-main:0")).isEmpty());
        EXPECT_TRUE(QDir(local.path() + "/tmp").entryList(QDir::Files).isEmpty());
    }

    // The overlays are gone and the window shows again under the next capture.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MostlyKnownColour(windowtest::Grab(target)); }, 30000));
    DragWhenShown({320, 220}, {500, 340});
    const QString path = dm.CaptureRectangle(QStringLiteral("app-main:0"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(local.path() + "/tmp/capture_"));
    EXPECT_TRUE(path.endsWith(".jpg"));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull());
    EXPECT_NEAR(saved.width(), 180, 2);
    EXPECT_TRUE(MostlyKnownColour(saved));
    saved.save(windowtest::ScreenshotPath(QStringLiteral("client/capture-rectangle")));
    AppInfo.LocalAppDataPath.clear();
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
