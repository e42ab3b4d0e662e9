/*
 * Takes named locks in temporary user folders and checks the state each one reports: First, Exists
 * or Error. A forked child holds the name where a second process is needed.
 */
#include "InstanceLock.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

#include "ForkedChild.h"
#include "Process.h"
#include "TempUserFolders.h"

namespace {

using platform::InstanceLock;

class InstanceLockTest : public ::testing::Test {
protected:
    TempUserFolders folders_;
};

TEST_F(InstanceLockTest, SecondProcessSeesExistsUntilTheHolderDies) {
    ForkedChild holder([](const ForkedChild::Ready& ready) {
        InstanceLock lock("Zephlor");
        if (lock.state() != InstanceLock::State::First) {
            return 1;
        }
        ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(holder.waitReady());
    EXPECT_EQ(InstanceLock("Zephlor").state(), InstanceLock::State::Exists);
    // A longer name with the same beginning is a lock of its own.
    EXPECT_EQ(InstanceLock("Zephlor_Launcher").state(), InstanceLock::State::First);

    ::kill(holder.pid(), SIGKILL);
    // The child is reaped before the next try, so the holder is surely gone; being killed, it
    // never released the lock itself.
    holder.wait();
    EXPECT_EQ(InstanceLock("Zephlor").state(), InstanceLock::State::First);
}

TEST_F(InstanceLockTest, ReleaseFreesTheNameAndStartedProgramsDoNotInheritIt) {
    InstanceLock first("Zephlor");
    ASSERT_EQ(first.state(), InstanceLock::State::First);
    std::string error;
    // Descriptors left open by the starter: the lock's own close-on-exec is what is tested.
    platform::process::StartOptions options{"/bin/sleep", {"30"}};
    options.closeInheritedFds = false;
    const auto sleeper = platform::process::start(options, &error);
    ASSERT_TRUE(sleeper) << error;

    first.release();
    // The sleeper still runs here. Had it inherited the lock's descriptor, the name could still
    // count as taken.
    EXPECT_EQ(InstanceLock("Zephlor").state(), InstanceLock::State::First);
    platform::process::stop(*sleeper, std::chrono::seconds(5));
}

TEST_F(InstanceLockTest, ReportsErrorsWithContext) {
    EXPECT_EQ(InstanceLock("a/b").state(), InstanceLock::State::Error);
    // A slash cannot be part of a file name; the message must quote the refused name.
    EXPECT_NE(InstanceLock("a/b").error().find("a/b"), std::string::npos);

    // A runtime folder open to everyone must be refused, with its path in the message.
    std::filesystem::create_directories(folders_.runtime());
    ::chmod(folders_.runtime().c_str(), 0777);
    const InstanceLock exposed("Zephlor");
    EXPECT_EQ(exposed.state(), InstanceLock::State::Error);
    EXPECT_NE(exposed.error().find(folders_.runtime().string()), std::string::npos)
        << exposed.error();
}

}  // namespace
