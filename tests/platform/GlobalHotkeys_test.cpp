// Hot keys grabbed on a private Xvfb display and pressed through XTEST, as a user's keyboard
// would, with and without the lock keys on.

#include "GlobalHotkeys.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <thread>

#include "XvfbSession.h"

namespace {

using namespace std::chrono_literals;
using platform::hotkeys::Alt;

constexpr unsigned long AltL = 0xffe9, CapsLock = 0xffe5, NumLock = 0xff7f;
constexpr std::uint32_t Key1 = '1', Key2 = '2';

// The ids pressed within the time given, waiting on the descriptor as the client's loop does.
std::vector<int> PressedWithin(platform::hotkeys::GlobalHotkeys& keys,
                               std::chrono::milliseconds wait) {
    std::vector<int> ids;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watched{keys.fd(), POLLIN, 0};
        ::poll(&watched, 1, 20);
        for (const int id : keys.pressed()) {
            ids.push_back(id);
        }
    }
    return ids;
}

class GlobalHotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        xvfb = testsupport::XvfbSession::Start({.windowManager = false}, &error);
        ASSERT_TRUE(xvfb) << error;
        keys = platform::hotkeys::makeX11GlobalHotkeys(error, xvfb->display());
        ASSERT_TRUE(keys) << error;
    }
    std::unique_ptr<testsupport::XvfbSession> xvfb;
    std::unique_ptr<platform::hotkeys::GlobalHotkeys> keys;
};

TEST_F(GlobalHotkeysTest, AGrabbedChordReachesItsIdWhateverTheLockKeys) {
    std::string error;
    ASSERT_TRUE(keys->add(7024, Alt, Key1, error)) << error;
    ASSERT_TRUE(keys->add(7025, Alt, Key2, error)) << error;

    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {AltL, Key2}));
    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {Key1}));  // no Alt: not ours
    EXPECT_EQ(PressedWithin(*keys, 300ms), std::vector<int>{7025});

    // Caps Lock and Num Lock on: the same chord still counts.
    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {CapsLock}));
    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {NumLock}));
    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {AltL, Key1}));
    EXPECT_EQ(PressedWithin(*keys, 300ms), std::vector<int>{7024});

    // Removed: the key goes back to whoever has the focus.
    keys->remove(7024);
    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {AltL, Key1}));
    EXPECT_TRUE(PressedWithin(*keys, 200ms).empty());
}

TEST_F(GlobalHotkeysTest, AKeyAnotherProgramHoldsFailsAndLeavesNothingGrabbed) {
    std::string error;
    auto other = platform::hotkeys::makeX11GlobalHotkeys(error, xvfb->display());
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->add(1, Alt, Key2, error)) << error;

    EXPECT_FALSE(keys->add(7025, Alt, Key2, error));
    EXPECT_NE(error.find("another program"), std::string::npos) << error;

    // Once the other program lets go, the grab succeeds.
    other.reset();
    EXPECT_TRUE(keys->add(7025, Alt, Key2, error)) << error;
    EXPECT_FALSE(keys->add(7026, Alt, 0x12345678, error));  // no such key on the keyboard
}

// A grab waits for the server's answer and reads what came before it: a chord pressed just
// then is no longer on the descriptor, only pressed() still has it.
TEST_F(GlobalHotkeysTest, AChordReadWhileAGrabIsMadeIsStillReported) {
    std::string error;
    ASSERT_TRUE(keys->add(7025, Alt, Key2, error)) << error;
    ASSERT_TRUE(testsupport::XTestKeyChord(xvfb->display(), {AltL, Key2}));
    pollfd watched{keys->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 1000), 1);  // the chord has arrived, unread

    ASSERT_TRUE(keys->add(7024, Alt, Key1, error)) << error;
    watched.revents = 0;
    EXPECT_EQ(::poll(&watched, 1, 100), 0);
    EXPECT_EQ(keys->pressed(), std::vector<int>{7025});
}

TEST(GlobalHotkeys, NoDisplayIsAnErrorNotACrash) {
    std::string error;
    EXPECT_EQ(platform::hotkeys::makeX11GlobalHotkeys(error, ":4095"), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
