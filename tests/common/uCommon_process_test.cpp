#include "uCommon_process.h"
#include "uCommon_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a private copy of sleep, so that no other process shares its program path.
class ChildProcess : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = dir_.filePath("napper");
        ASSERT_TRUE(QFile::copy("/bin/sleep", program_));
        ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::ExeOwner));
    }

    void TearDown() override {
        if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    // Starts the copy; with ignoreTerm it does not end on a polite request.
    pid_t Start(bool ignoreTerm) {
        const QByteArray path = QFile::encodeName(program_);
        child_ = fork();
        if (child_ == 0) {
            signal(SIGTERM, ignoreTerm ? SIG_IGN : SIG_DFL);  // kept across exec
            execl(path.constData(), "napper", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The program path shows in /proc once exec is done; a child that died gives up.
        while (QFile::symLinkTarget(QString("/proc/%1/exe").arg(child_)) != program_ &&
               waitpid(child_, nullptr, WNOHANG) == 0) {
            usleep(1000);
        }
        return child_;
    }

    bool Reaped() { return waitpid(child_, nullptr, WNOHANG) == child_ || kill(child_, 0) != 0; }

    QTemporaryDir dir_;
    QString program_;
    pid_t child_ = -1;
};

TEST_F(ChildProcess, NoProcessRunningTheProgram) {
    const TTerminateResult outcome = TCommonClass::TerminateProcessByName(program_, 100);
    EXPECT_EQ(outcome.Result, trClosedOrNotRunning);
    EXPECT_EQ(outcome.ProcessId, -1);
}

TEST_F(ChildProcess, PoliteRequestEndsAProcessThatListens) {
    const pid_t pid = Start(false);
    const TTerminateResult outcome = TCommonClass::TerminateProcessByName(program_, 5000);
    EXPECT_EQ(outcome.Result, trClosedOrNotRunning);
    EXPECT_EQ(outcome.ProcessId, pid);
    EXPECT_TRUE(Reaped());
}

TEST_F(ChildProcess, ProcessThatIgnoresThePoliteRequestIsEndedByForce) {
    const pid_t pid = Start(true);
    const TTerminateResult outcome = TCommonClass::TerminateProcessByName(program_, 200);
    EXPECT_EQ(outcome.Result, trKilled);
    EXPECT_EQ(outcome.ProcessId, pid);
    EXPECT_TRUE(Reaped());
}

TEST_F(ChildProcess, ProgramFileIsInUseWhileItRuns) {
    EXPECT_FALSE(TCommonClass::IsFileInUse(program_));
    Start(false);
    EXPECT_TRUE(TCommonClass::IsFileInUse(program_));
    TCommonClass::TerminateProcessByName(program_, 5000);
    EXPECT_FALSE(TCommonClass::IsFileInUse(program_));
    EXPECT_FALSE(TCommonClass::IsFileInUse(dir_.filePath("missing")));
}

TEST(OwnProcess, IsNeverEnded) {
    const QString self = QFile::symLinkTarget("/proc/self/exe");
    const TTerminateResult outcome = TCommonClass::TerminateProcessByName(self, 100);
    EXPECT_EQ(outcome.Result, trOwnProcess);
    EXPECT_EQ(outcome.ProcessId, getpid());
}

}  // namespace
