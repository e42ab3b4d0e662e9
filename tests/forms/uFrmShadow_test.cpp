// The resize band on a real display: it surrounds its owner, sizes it when dragged, respects
// the owner's minimum and stays away while the owner is maximised.
#include "uFrmShadow.h"

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "uFrmBase.h"

using namespace windowtest;

namespace {

// The minimum of 300x200 is what the band's own minimum and the inward drag are checked against.
std::unique_ptr<TFrmBase> OpenOwner(QRect geometry, bool fixed = false) {
    WindowOptions o;
    o.FormKeyName = QStringLiteral("app-banded");
    o.DirectName = o.FormKeyName;
    o.PlaceWindow = false;
    o.Width = geometry.width();
    o.Height = geometry.height();
    o.MinWidth = 300;
    o.MinHeight = 200;
    o.FixedSize = fixed;
    auto owner = std::make_unique<TFrmBase>(o, nullptr);
    owner->move(geometry.topLeft());
    owner->ShowForm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner->Shown(); }, 30000));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(owner.get(), 30000));
    // The window may come up with a geometry other than the one asked for. It is corrected once,
    // then waited for, because the tests compute pointer positions from it.
    if (owner->geometry() != geometry) {
        owner->setGeometry(geometry);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner->geometry() == geometry; }, 30000));
    return owner;
}

// The band reaches 7 pixels beyond its owner on each side: an owner at (200, 200) sized 400x300
// has a band at (193, 193) sized 414x314.
bool BandAround(const TFrmShadow& band, const QWidget& owner) {
    return band.isVisible() && band.geometry() == owner.geometry().adjusted(-7, -7, 7, 7);
}

TEST(ResizeBand, FollowsItsOwnerAndSizesItFromOutside) {
    auto owner = OpenOwner(QRect(200, 200, 400, 300));
    TFrmShadow* band = owner->Shadow();
    ASSERT_NE(band, nullptr);
    // The band follows its owner through events, so its place is waited for and not read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return BandAround(*band, *owner); }, 30000));
    // In band coordinates (7, 7) is the owner's top left pixel. It is cut out of the mask so the
    // owner stays uncovered, while (3, 3) lies in the frame.
    EXPECT_FALSE(band->mask().contains(QPoint(7, 7)));
    EXPECT_TRUE(band->mask().contains(QPoint(3, 3)));
    // The owner's minimum plus 7 on both sides: 300 + 14 and 200 + 14.
    EXPECT_EQ(band->minimumSize(), QSize(314, 214));

    owner->move(250, 220);
    EXPECT_TRUE(QTest::qWaitFor([&] { return BandAround(*band, *owner); }, 30000));

    // Over its edges and corners the band shows the sizing cursors.
    testsupport::XTestPointer pointer(TestDisplay());
    // QRect::right() is the last pixel inside, here 250 + 400 - 1 = 649. Adding 4 gives 653,
    // within the band's 650 to 656.
    const QPoint right(owner->geometry().right() + 4, owner->geometry().center().y());
    const QPoint corner = owner->geometry().bottomRight() + QPoint(4, 4);
    const QPoint outside = right + QPoint(60, 0);
    // Starts beyond the band, so the pointer enters it and the cursor has to change.
    Glide(pointer, outside, right);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return band->cursor().shape() == Qt::SizeHorCursor; }, 10000));
    Glide(pointer, right, corner);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return band->cursor().shape() == Qt::SizeFDiagCursor; }, 10000));

    // The user drags the band's right side outward, then far inward past the minimum.
    Drag(pointer, right, right + QPoint(100, 0));
    // 400 + 100 = 500; the position check after it shows that only the dragged side moved.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner->width() == 500; }, 30000))
        << "owner width " << owner->width();
    EXPECT_EQ(owner->pos(), QPoint(250, 220));
    // Computed anew because the edge is now 100 pixels further out. Dragging 400 inward would
    // leave 500 - 400 = 100, but the owner stops at its minimum of 300.
    const QPoint newRight(owner->geometry().right() + 4, owner->geometry().center().y());
    Drag(pointer, newRight, newRight - QPoint(400, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner->width() == 300; }, 30000))
        << "owner width " << owner->width();
    EXPECT_TRUE(QTest::qWaitFor([&] { return BandAround(*band, *owner); }, 30000));
}

TEST(ResizeBand, HiddenWhileTheOwnerIsMaximisedAndBackOnRestore) {
    auto owner = OpenOwner(QRect(150, 150, 420, 320));
    TFrmShadow* band = owner->Shadow();
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return band->isVisible(); }, 30000));
    owner->showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !band->isVisible(); }, 30000));
    owner->showNormal();
    // Checks the geometry too, so the band must come back around the restored size and not the
    // maximised one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return BandAround(*band, *owner); }, 30000));
}

TEST(ResizeBand, AFixedSizeWindowHasNone) {
    auto owner = OpenOwner(QRect(150, 150, 420, 320), true);
    // main() forces bands on for the whole program, so it is the fixed size alone that leaves this
    // window without one.
    EXPECT_EQ(owner->Shadow(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] {
        UsePrivateSettings();
        // Set before any test creates a window and never taken back, as the other tests here need
        // the band.
        TFrmShadow::SetForcedForTests(true);
    });
}
