// The toasts' animation on a driven clock: every tick is one timer event.
#include "uToastAnimation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The edges are exclusive, x + width and y + height: 24 + 976 = 1000. QRect::right() and bottom()
// would give 1279 and 999.
const QRect WorkArea(0, 24, 1280, 976);  // right edge 1280, bottom edge 1000
constexpr int Right = 1280, Bottom = 1000;

// Ticks until the phase changes; the heights seen on the way.
std::vector<int> RunPhase(TToastAnimation& toast) {
    const TToastPhase phase = toast.Phase();
    std::vector<int> heights;
    // The guard gives up after 1000 ticks if the phase never changes. The tick that leaves the
    // phase is recorded too, so the last entry is the height after the change.
    for (int guard = 0; guard < 1000 && toast.Phase() == phase; ++guard) {
        toast.Tick();
        heights.push_back(toast.Geometry().height());
        // The toast stays in the corner: its right edge 2 px in, its bottom on the work area's.
        EXPECT_EQ(toast.Geometry().x() + toast.Geometry().width(), Right - 2);
        EXPECT_EQ(toast.Geometry().y() + toast.Geometry().height(), Bottom);
    }
    return heights;
}

TEST(ToastAnimation, GrowsWaitsTheNotificationTimeShrinksAndCloses) {
    TToastAnimation toast(TToastStyle::Growing, WorkArea, QSize(250, 88), 3);
    // x = 1280 - 2 - 250 = 1028. The toast starts one 5 px step high, so y = 1000 - 5 = 995.
    EXPECT_EQ(toast.Geometry(), QRect(1028, 995, 250, 5));
    EXPECT_FALSE(toast.Timer().Running);  // nothing moves before the first show
    toast.Start();
    EXPECT_EQ(toast.Timer().IntervalMs, 20);

    std::vector<int> growing = RunPhase(toast);
    std::vector<int> expected;
    // The start is already 5 px high, so the first tick gives 10; 85 is the last full step below
    // 88.
    for (int h = 10; h <= 85; h += 5)
        expected.push_back(h);
    expected.push_back(88);  // the last step by the remainder
    expected.push_back(88);  // the tick that finds it grown
    EXPECT_EQ(growing, expected);
    EXPECT_TRUE(toast.ShowDone());
    EXPECT_EQ(toast.Phase(), TToastPhase::Waiting);
    // The wait is one timer interval, the constructor's 3 seconds in milliseconds, so a single
    // tick ends it.
    EXPECT_EQ(toast.Timer().IntervalMs, 3000);

    toast.Tick();  // the wait is over
    EXPECT_EQ(toast.Phase(), TToastPhase::Shrinking);
    EXPECT_EQ(toast.Timer().IntervalMs, 20);
    std::vector<int> shrinking = RunPhase(toast);
    // The indexes below count back from the end; with fewer than three entries size() - 3 would
    // wrap around.
    ASSERT_GE(shrinking.size(), 3u);
    // Shrinking runs 83, 78 and so on down to 3, then 0, then one more tick that closes the toast.
    EXPECT_EQ(shrinking[0], 83);
    EXPECT_EQ(shrinking[shrinking.size() - 3], 3);
    EXPECT_EQ(shrinking[shrinking.size() - 2], 0);  // less than 6 px left: gone at once
    EXPECT_TRUE(toast.Closed());
    EXPECT_FALSE(toast.Timer().Running);
}

TEST(ToastAnimation, ANotificationTimeOfZeroKeepsTheToastWithoutATimer) {
    // A negative time counts as zero: the grown toast enters Stayed, and a further tick there
    // changes nothing.
    for (int seconds : {0, -4}) {
        TToastAnimation toast(TToastStyle::Growing, WorkArea, QSize(250, 88), seconds);
        toast.Start();
        RunPhase(toast);
        EXPECT_EQ(toast.Phase(), TToastPhase::Stayed) << seconds;
        EXPECT_FALSE(toast.Timer().Running) << seconds;
        toast.Tick();
        EXPECT_FALSE(toast.Closed()) << seconds;
        EXPECT_EQ(toast.Geometry().height(), 88) << seconds;
    }
}

TEST(ToastAnimation, AToastAskedToCloseGoesOnceItHasGrown) {
    TToastAnimation growing(TToastStyle::Growing, WorkArea, QSize(250, 88), 5);
    growing.Start();
    // One tick leaves the toast at 10 px, still growing, so the request is only remembered;
    // RunPhase then brings it to full height, where it closes instead of waiting.
    growing.Tick();
    growing.RequestClose();
    EXPECT_FALSE(growing.Closed());
    RunPhase(growing);
    EXPECT_TRUE(growing.Closed());

    TToastAnimation grown(TToastStyle::Growing, WorkArea, QSize(250, 88), 5);
    grown.Start();
    RunPhase(grown);
    // Already waiting at full height, so the request closes it at once, with no tick and no
    // shrinking.
    grown.RequestClose();
    EXPECT_TRUE(grown.Closed());
    EXPECT_FALSE(grown.Timer().Running);
}

TEST(ToastAnimation, TheNoticeFadesInAtFullSizeAndStays) {
    TToastAnimation notice(TToastStyle::NoticeFade, WorkArea, QSize(250, 88), 5);
    EXPECT_EQ(notice.Geometry(), QRect(1028, 912, 250, 88));
    EXPECT_EQ(notice.Opacity(), 55);
    notice.Start();
    EXPECT_EQ(notice.Timer().IntervalMs, 200);
    std::vector<int> opacities;
    while (notice.Timer().Running && opacities.size() < 50) {
        notice.Tick();
        opacities.push_back(notice.Opacity().value_or(-1));
    }
    // The first tick adds 100 to the starting 55, later ones 20 each up to 255. After two more
    // ticks at 255 the opacity is dropped, which value_or turns into -1, and the timer stops.
    EXPECT_EQ(opacities, (std::vector<int>{155, 175, 195, 215, 235, 255, 255, 255, -1}));
    EXPECT_EQ(notice.Phase(), TToastPhase::Stayed);
    EXPECT_EQ(notice.Geometry().height(), 88);
}

TEST(ToastAnimation, WithoutTranslucencyTheNoticeGrowsAndStays) {
    TToastAnimation notice(TToastStyle::NoticeGrow, WorkArea, QSize(250, 88), 5);
    EXPECT_FALSE(notice.Opacity().has_value());
    notice.Start();
    RunPhase(notice);
    EXPECT_EQ(notice.Phase(), TToastPhase::Stayed);
    EXPECT_EQ(notice.Geometry(), QRect(1028, 912, 250, 88));
    EXPECT_FALSE(notice.Timer().Running);
}

TEST(ToastAnimation, OnlySoundAndNoticeWindowPlaysTheSoundAndNeverWhileLocked) {
    struct Case {
        int notifyType;
        bool locked;
        bool sound;
    };
    // Type 2 alone plays the sound, and not while locked. The other types are checked unlocked,
    // where the lock can't be what silences them.
    for (const Case& c : {Case{2, false, true}, Case{2, true, false}, Case{1, false, false},
                          Case{0, false, false}, Case{3, false, false}}) {
        EXPECT_EQ(ToastPlaysSound(c.notifyType, c.locked), c.sound)
            << c.notifyType << ' ' << c.locked;
    }
}

}  // namespace
