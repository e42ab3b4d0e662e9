// The opening's update-check window on a real display: its texts, and the end of the check,
// which closes (and frees) it unless it shows a found update.

#include "uCheckUpdateFrm.h"

#include "WindowTestSupport.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Two waits are needed: the window becomes visible some time after ShowForm returns, and it can be
// captured only once the display has exposed it.
bool Shown(TFrmCheckUpdate* form) {
    form->ShowForm();  // shows itself a moment later
    return QTest::qWaitFor([form] { return form->isVisible(); }, 3000) &&
           QTest::qWaitForWindowExposed(form, 5000);
}

TEST(CheckUpdateWindow, TheEndOfTheCheckClosesItUnlessItShowsAnUpdate) {
    QPointer<TFrmCheckUpdate> checking = new TFrmCheckUpdate(nullptr);
    ASSERT_TRUE(Shown(checking));
    EXPECT_EQ(checking->size(), QSize(230, 60));
    EXPECT_TRUE(checking->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(checking->LblTitle->text(), QStringLiteral("제플로 메신저"));
    EXPECT_EQ(checking->LblInfo->text(), QStringLiteral("업데이트 확인 중"));
    QTest::qWait(200);
    EXPECT_TRUE(windowtest::Grab(*checking).save(
        windowtest::ScreenshotPath(QStringLiteral("client/check-update"))));
    // The window still says it is checking, so this closes it. The pointer turning null shows that
    // it was freed too.
    TFrmCheckUpdate::CloseUnlessShowingUpdate(checking);
    EXPECT_TRUE(QTest::qWaitFor([&] { return checking.isNull(); }, 30000));

    QPointer<TFrmCheckUpdate> found = new TFrmCheckUpdate(nullptr);
    ASSERT_TRUE(Shown(found));
    // Besides changing the text, this makes the later close request leave the window open.
    found->ShowUpdateFound();
    EXPECT_EQ(found->LblInfo->text(), QStringLiteral("새로운 업데이트가 있습니다"));
    QTest::qWait(200);
    EXPECT_TRUE(windowtest::Grab(*found).save(
        windowtest::ScreenshotPath(QStringLiteral("client/check-update-found"))));
    TFrmCheckUpdate::CloseUnlessShowingUpdate(found);
    // A close can take effect later through the event loop, so checking at once could miss one
    // that is still pending.
    QTest::qWait(200);
    ASSERT_FALSE(found.isNull());
    EXPECT_TRUE(found->isVisible());
    // The window was kept open on purpose, so the test has to free it.
    delete found;
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
