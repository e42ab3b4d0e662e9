/*
 * Checks a log file that is moved aside under a dated name once the next line would take it over
 * its size limit, and whose backups are limited by number and age. Each test works in a folder of
 * its own and hands the log a clock that stands still, so the backup names are known beforehand.
 * The limits are given as bytes, number of backups and greatest age.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common_log_rotate.h"

namespace {

using nemrixlib::RotatingLogFile;
using nemrixlib::RotationLimits;
using Clock = std::chrono::system_clock;

class RotatingLogFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs at the same time out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("nemrix-rotate-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static std::string contentOf(const std::filesystem::path& file) {
        std::ifstream input(file);
        std::stringstream text;
        text << input.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
    // 2024-01-31 08:15:00 UTC
    Clock::time_point now_ = Clock::from_time_t(1706688900);
};

TEST_F(RotatingLogFileTest, MovesTheFileAsideBeforeItWouldGrowTooLarge) {
    RotatingLogFile log(folder_ / "service.log", RotationLimits{20, 5, std::chrono::hours(168)},
                        [this] { return now_; });
    log.write("0123456789\n");
    log.write("abcdefghi\n");  // 21 bytes would exceed 20: rotates first
    log.write("next\n");

    // The name carries the clock's time at the rotation, down to the millisecond, with hyphens in
    // place of colons.
    const auto backup = folder_ / "service-2024-01-31T08-15-00.000.log";
    EXPECT_EQ(contentOf(backup), "0123456789\n");
    EXPECT_EQ(contentOf(folder_ / "service.log"), "abcdefghi\nnext\n");
}

TEST_F(RotatingLogFileTest, KeepsTheNewestBackupsWithinTheAgeLimit) {
    // Backups left by earlier runs: one of them eight days old.
    const std::vector<std::string> earlier = {
        "service-2024-01-23T08-00-00.000.log", "service-2024-01-30T01-00-00.000.log",
        "service-2024-01-30T02-00-00.000.log", "service-2024-01-30T03-00-00.000.log",
        "service-2024-01-30T04-00-00.000.log", "service-2024-01-30T05-00-00.000.log"};
    for (const auto& name : earlier) {
        std::ofstream(folder_ / name) << "old\n";
    }
    std::ofstream(folder_ / "unrelated.log") << "keep\n";

    RotatingLogFile log(folder_ / "service.log", RotationLimits{8, 5, std::chrono::hours(168)},
                        [this] { return now_; });
    // At 9 bytes a line exceeds the limit of 8 by itself, yet the first one goes into the empty
    // file without leaving a backup.
    log.write("line one\n");
    log.write("line two\n");  // rotates

    std::vector<std::string> kept;
    for (const auto& backup : log.backups()) {
        kept.push_back(backup.path.filename().string());
    }
    // The comparison depends on order: backups() lists the newest first.
    EXPECT_EQ(kept,
              (std::vector<std::string>{
                  "service-2024-01-31T08-15-00.000.log", "service-2024-01-30T05-00-00.000.log",
                  "service-2024-01-30T04-00-00.000.log", "service-2024-01-30T03-00-00.000.log",
                  "service-2024-01-30T02-00-00.000.log"}));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "unrelated.log"));
}

// The clock does not move, so both rotations ask for the same dated name; the second must not
// replace the first backup.
TEST_F(RotatingLogFileTest, TwoRotationsInOneMillisecondKeepBothBackups) {
    RotatingLogFile log(folder_ / "service.log", RotationLimits{4, 5, std::chrono::hours(168)},
                        [this] { return now_; });
    log.write("one\n");
    log.write("two\n");
    log.write("three\n");
    EXPECT_EQ(log.backups().size(), 2u);
    EXPECT_EQ(contentOf(folder_ / "service.log"), "three\n");
}

TEST_F(RotatingLogFileTest, AppendsToAnExistingFileAndCountsItsSize) {
    std::ofstream(folder_ / "service.log") << "earlier run\n";
    RotatingLogFile log(folder_ / "service.log", RotationLimits{16, 5, std::chrono::hours(168)},
                        [this] { return now_; });
    // 12 bytes are there already and 4 more make exactly 16, which is still within the limit. The
    // next line would make 21 and rotates.
    log.write("now\n");
    EXPECT_EQ(contentOf(folder_ / "service.log"), "earlier run\nnow\n");
    log.write("more\n");
    EXPECT_EQ(contentOf(folder_ / "service.log"), "more\n");
}

}  // namespace
