// A widget tree drawn at a zoom: every font, fixed size, margin and fixed gap grows once.

#include "uWidgetScale.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ScaleWidgetTree, FontsFixedSizesAndLayoutsGrowOnce) {
    QWidget root;
    QFont base = root.font();
    base.setPointSize(12);
    root.setFont(base);
    // The layout items are later fetched by index in the order added: three labels at 0 to 2, the
    // gap at 3, the panel at 4, the stretch at 5.
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    auto* plain = new QLabel("inherits", &root);
    auto* bold = new QLabel("bold only", &root);
    QFont boldFont = bold->font();
    // Only the weight is set here and the size still comes from the root, so scaling both root and
    // label must not enlarge it twice: 12 points become 15, not 18.75.
    boldFont.setBold(true);
    bold->setFont(boldFont);
    auto* logo = new QLabel("own pixel size", &root);
    QFont logoFont = logo->font();
    logoFont.setPixelSize(34);
    logo->setFont(logoFont);
    auto* panel = new QWidget(&root);
    panel->setFixedSize(236, 110);
    auto* strip = new QWidget(&root);
    strip->setFixedHeight(21);
    layout->addWidget(plain);
    layout->addWidget(bold);
    layout->addWidget(logo);
    layout->addSpacing(20);
    layout->addWidget(panel);
    layout->addStretch(1);
    layout->addWidget(strip);

    ScaleWidgetTree(&root, 1.25);

    EXPECT_DOUBLE_EQ(plain->font().pointSizeF(), 15);
    EXPECT_DOUBLE_EQ(bold->font().pointSizeF(), 15);
    EXPECT_TRUE(bold->font().bold());
    // A size in pixels is scaled as pixels: 34 x 1.25 = 42.5, rounded up to 43.
    EXPECT_EQ(logo->font().pixelSize(), 43);
    // 236 x 1.25 = 295 and 110 x 1.25 = 137.5, rounded to 138. Minimum and maximum must agree, or
    // the panel would no longer be fixed.
    EXPECT_EQ(panel->minimumSize(), QSize(295, 138));
    EXPECT_EQ(panel->maximumSize(), QSize(295, 138));
    // 21 x 1.25 = 26.25, rounded to 26.
    EXPECT_EQ(strip->minimumHeight(), 26);
    EXPECT_EQ(strip->maximumWidth(), QWIDGETSIZE_MAX);  // only what was fixed
    EXPECT_EQ(layout->contentsMargins(), QMargins(10, 5, 10, 5));
    // 6 x 1.25 = 7.5, rounded to 8.
    EXPECT_EQ(layout->spacing(), 8);
    EXPECT_EQ(layout->itemAt(3)->sizeHint().height(), 25);  // the fixed gap
    EXPECT_EQ(layout->itemAt(5)->sizeHint().height(), 0);   // the stretch stays a stretch
    EXPECT_TRUE(layout->itemAt(5)->expandingDirections() & Qt::Vertical);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Fonts and widgets need the application object, so it exists before the first test builds
    // one.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
