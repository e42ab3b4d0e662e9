// Colour and print dialogs centred on their owner; the colour dialog holds the whole
// application, the print dialog only its owner.
#include "uMyCommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

TEST(DialogCentring, CentredOnTheOwnerNeverNegative) {
    struct Case {
        QRect owner;
        QSize dialog;
        QPoint expected;
    };
    // Each axis is the owner's start plus half the size difference, then raised to 0 if negative.
    // The first case gives 100 + (600 - 300) / 2 = 250 and 100 + (400 - 200) / 2 = 200. In the
    // last, x is -450 and becomes 0 while y stays 100, so the axes are limited separately.
    const Case cases[] = {
        {{100, 100, 600, 400}, {300, 200}, {250, 200}},
        {{100, 100, 601, 401}, {300, 200}, {250, 200}},  // odd differences round toward zero
        {{10, 10, 100, 80}, {400, 300}, {0, 0}},         // larger than its owner near the corner
        {{-500, 50, 200, 200}, {100, 100}, {0, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CenteredDialogPos(c.owner, c.dialog), c.expected);
    }
}

TEST(CustomColors, EmptyListIsSixteenEmptyColoursAndTheListRoundTrips) {
    // A slot without a colour holds -1, which no 24-bit colour can equal, so black (0) remains a
    // valid entry.
    const auto empty = CustomColorsFromList({});
    for (int value : empty)
        EXPECT_EQ(value, -1);
    std::array<int, 16> colors;
    for (int i = 0; i < 16; ++i)
        colors[i] = 0x0a0b00 + i;
    const QStringList list = CustomColorsToList(colors);
    EXPECT_EQ(list.first(), "ColorA=0a0b00");
    EXPECT_EQ(list.last(), "ColorP=0a0b0f");
    EXPECT_EQ(CustomColorsFromList(list), colors);
    // Text that is not hexadecimal leaves its slot empty instead of failing the whole list. The
    // letter picks the slot: C is index 2.
    EXPECT_EQ(CustomColorsFromList({"ColorC=zzzzzz"})[2], -1);
}

// An owner and a second window with no parent link between them, placed side by side. Clicks
// counted on the second one tell whether a dialog blocks the whole application or just its owner.
struct Scene {
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    std::unique_ptr<QPushButton> other = std::make_unique<QPushButton>("other");
    int otherClicks = 0;

    Scene() {
        owner->setGeometry(100, 100, 700, 500);
        other->setGeometry(900, 100, 200, 100);
        // This connection and the timer in WhileOpen both capture this, so a Scene must stay where
        // it was built until they have run.
        QObject::connect(other.get(), &QPushButton::clicked, [this] { ++otherClicks; });
        EXPECT_TRUE(ShowAndWait(*other));
        EXPECT_TRUE(ShowAndWait(*owner));
    }

    // While the dialog is up: where it is and whether a click reaches the other window.
    void WhileOpen(const std::function<void(QDialog&)>& finish, QRect* dialogFrame) {
        // Must be called before Execute, which blocks: the zero timer fires later, inside the
        // dialog's own event loop. The finish callback has to end the dialog, or Execute would not
        // return.
        QTimer::singleShot(0, [this, finish, dialogFrame] {
            QDialog* dialog = nullptr;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    return dialog != nullptr && dialog->isVisible();
                },
                30000));
            if (dialog == nullptr)
                return;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, 30000));
            QTest::qWait(300);
            *dialogFrame = dialog->frameGeometry();
            testsupport::XTestPointer pointer(TestDisplay());
            const QPoint at = other->geometry().center();
            pointer.moveTo(at.x(), at.y());
            pointer.press();
            pointer.release();
            // The click is given time to arrive while the dialog is still open. Closing at once
            // could let it reach the other window after the block was lifted.
            QTest::qWait(300);
            finish(*dialog);
        });
    }
};

TEST(ColorDialog, CentredOnItsOwnerAndHoldsEveryWindow) {
    Scene scene;
    TMyColorDialog dialog(scene.owner.get());
    dialog.Color = QColor(0x12, 0x34, 0x56);
    bool shown = false, closed = false;
    dialog.OnShow = [&] { shown = true; };
    dialog.OnClose = [&] { closed = true; };
    QRect frame;
    scene.WhileOpen(
        [](QDialog& d) {
            // The colour is set on the open dialog, so finding it in dialog.Color after Execute
            // shows that accepting copies the choice back.
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(0xab, 0xcd, 0xef));
            d.accept();
        },
        &frame);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color, QColor(0xab, 0xcd, 0xef));
    EXPECT_EQ(dialog.CustomColors.size(), 16);
    EXPECT_TRUE(shown && closed);
    EXPECT_EQ(scene.otherClicks, 0) << "another window took a click while the dialog was open";
    // Compares centres and allows four pixels in total over both axes, which leaves room for
    // rounding when sizes are odd.
    EXPECT_LE((frame.center() - scene.owner->frameGeometry().center()).manhattanLength(), 4)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

TEST(PrintDialog, CentredOnItsOwnerAndOtherWindowsStayUsable) {
    Scene scene;
    TMyAnsiPrintDialog dialog(scene.owner.get());
    dialog.Options = poPageNums;
    dialog.MinPage = 1;
    dialog.MaxPage = 9;
    QRect frame;
    scene.WhileOpen([](QDialog& d) { d.reject(); }, &frame);
    EXPECT_FALSE(dialog.Execute());
    // Exactly one click arrived, so the window outside the owner's family stayed usable while the
    // dialog was open.
    EXPECT_EQ(scene.otherClicks, 1);
    EXPECT_LE((frame.center() - scene.owner->frameGeometry().center()).manhattanLength(), 4)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { UsePrivateSettings(); });
}
