/*
 * Checks the status pictures and what TTrayIcon reports when the desktop has no notification area.
 * The second test depends on the desktop it runs on and is skipped where the icon docks.
 */
#include "uTrayIcon.h"

#include "EventLoopWait.h"
#include "uTrayStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(TrayIcon, EveryStatusHasItsOwnPicture) {
    QList<QImage> seen;
    for (int index = 0; index < TrayIconCount; ++index) {
        const QIcon icon = TTrayIcon::StatusIcon(index);
        ASSERT_FALSE(icon.isNull()) << index;
        const QImage image = icon.pixmap(32, 32).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << index;
        // QImage compares by content, so two statuses with equal pixels fail even when their icons
        // are separate objects.
        if (index != 1) {  // index 1 is unused and may look like any other
            EXPECT_FALSE(seen.contains(image)) << index;
            seen << image;
        }
    }
    // The count is the first index past the end and gives a null icon.
    EXPECT_TRUE(TTrayIcon::StatusIcon(TrayIconCount).isNull());
}

TEST(TrayIcon, WithoutANotificationAreaItSaysSoOnceAndShowsNothing) {
    QStringList lines;
    TTrayIcon tray(nullptr, [&](const QString& line) { lines << line; });
    tray.ShowIcon(tiOnline, "tip");
    // What the desktop has is known once its session bus has answered.
    ASSERT_TRUE(WaitFor([&] { return !lines.isEmpty(); }, 10000));
    if (tray.IsDocked()) {
        GTEST_SKIP() << "this desktop has a notification area";
    }
    tray.ShowBalloon({"title", "text", 1, 1000});
    // The balloon adds no second line to the one ShowIcon led to.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("no notification area"));
}

}  // namespace
