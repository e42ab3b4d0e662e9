/*
 * Follows the progress counters through two downloads and their unpacking, then through a run
 * without entries. The calls come in the order of a real run, and each expectation builds on the
 * state left by the previous call.
 */
#include "uUpdateProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateProgress, TotalRisesThroughEveryDownloadAndUnpackingWithoutSteppingBack) {
    TUpdateProgress progress;
    progress.Begin(2);
    // Each entry counts 110 steps: 100 for its download and 10 for its unpacking.
    EXPECT_EQ(progress.TotalMaximum, 220);
    progress.Received(0, 0, 0);
    EXPECT_EQ(progress.Total, 0) << "no announced length leaves the bars";
    progress.Received(0, 50, 200);
    EXPECT_EQ(progress.Work, 25);
    EXPECT_EQ(progress.Total, 25);
    progress.Received(0, 200, 200);
    progress.Unpacked(0);
    EXPECT_EQ(progress.Total, 110);
    EXPECT_EQ(progress.Percent(), 50);
    progress.Received(1, 1, 1000);
    // 1 of 1000 bytes is 0.1%, which rounds to 0.
    EXPECT_EQ(progress.Work, 0);
    EXPECT_EQ(progress.Total, 110) << "the next download starts from the previous entry's end";
    progress.Received(1, 999, 1000);
    // 99.9% rounds to 100, so rounding goes to the nearest step.
    EXPECT_EQ(progress.Work, 100);
    progress.Received(1, 5000, 1000);
    EXPECT_EQ(progress.Total, 210) << "more bytes than announced count as all of them";
    progress.Complete();
    EXPECT_EQ(progress.Percent(), 100);
}

TEST(UpdateProgress, NothingSelectedStillCompletes) {
    TUpdateProgress progress;
    progress.Begin(0);
    progress.Complete();
    EXPECT_EQ(progress.Percent(), 100);
}

}  // namespace
