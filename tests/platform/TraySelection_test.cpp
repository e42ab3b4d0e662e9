// The X11 tray of a private Xvfb display, taken by the tests' own tray program as tray programs
// take it: the selection's owner and the MANAGER message on the root window.

#include "TraySelection.h"

#include "Process.h"
#include "XvfbSession.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

// The tray program on the display until it is ended.
std::optional<platform::process::Child> StartTray(const std::string& display) {
    platform::process::StartOptions options(NEMRIX_TRAY_HOST);
    options.environment = std::vector<std::string>{"DISPLAY=" + display};
    return platform::process::startChild(options);
}

// Waits on the descriptor, as the client's loop does, until the watch reports a change.
bool ChangesWithin(platform::tray::TraySelection& tray, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watched{tray.fd(), POLLIN, 0};
        ::poll(&watched, 1, 20);
        if (tray.update()) {
            return true;
        }
    }
    return false;
}

TEST(TraySelection, ATrayThatComesGoesAndComesBackIsSeen) {
    std::string error;
    const auto xvfb = testsupport::XvfbSession::Start({.windowManager = false}, &error);
    ASSERT_TRUE(xvfb) << error;
    const auto watch = platform::tray::makeX11TraySelection(error, xvfb->display());
    ASSERT_TRUE(watch) << error;
    EXPECT_FALSE(watch->present());

    auto tray = StartTray(xvfb->display());
    ASSERT_TRUE(tray);
    EXPECT_TRUE(ChangesWithin(*watch, 10s));
    EXPECT_TRUE(watch->present());
    // A watch that starts while the tray runs sees it at once.
    EXPECT_TRUE(platform::tray::makeX11TraySelection(error, xvfb->display())->present());

    tray->terminate();
    EXPECT_TRUE(ChangesWithin(*watch, 10s));
    EXPECT_FALSE(watch->present());

    auto back = StartTray(xvfb->display());
    ASSERT_TRUE(back);
    EXPECT_TRUE(ChangesWithin(*watch, 10s));
    EXPECT_TRUE(watch->present());
    back->terminate();
}

}  // namespace
