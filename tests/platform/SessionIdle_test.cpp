// Idle time from a real X server: a private Xvfb display that nobody touches.

#include "SessionIdle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "XvfbSession.h"

namespace {

using namespace std::chrono_literals;

TEST(SessionIdle, GrowsWhileNobodyTouchesTheDisplay) {
    std::string error;
    const auto display = testsupport::XvfbSession::Start({.windowManager = false}, &error);
    ASSERT_TRUE(display) << error;
    ::setenv("DISPLAY", display->display().c_str(), 1);

    const auto first = platform::session::idleTime();
    ASSERT_TRUE(first) << "no idle time from " << display->display();
    std::this_thread::sleep_for(300ms);
    const auto second = platform::session::idleTime();
    ASSERT_TRUE(second);
    EXPECT_GE(*second - *first, 250ms);
}

}  // namespace
