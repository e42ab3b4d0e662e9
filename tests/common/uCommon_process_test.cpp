/*
 * Ends processes by program path and checks what is reported about them, with a renamed copy of
 * sleep in a temporary directory as the target. SetUp makes the copy, Start launches it through a
 * shell and waits for the exec, and the tests then pass the same path to TerminateProcessByName or
 * IsFileInUse. The fixture keeps the child handle, so Reaped can tell whether the process has
 * gone.
 */
#include "uCommon_process.h"
#include "uCommon_files.h"

#include "Process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs a private copy of sleep, so that no other process shares its program path.
class ChildProcess : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = dir_.filePath("napper");
        ASSERT_TRUE(QFile::copy("/bin/sleep", program_));
        ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::ExeOwner));
    }

    void TearDown() override { child_.reset(); }

    // Starts the copy; with ignoreTerm it does not end on a polite request (the shell's ignored
    // SIGTERM is kept across its exec).
    pid_t Start(bool ignoreTerm) {
        // The program path travels as $0 instead of being pasted into the script, so it needs no
        // quoting. Since exec replaces the shell in place, the pid of the started shell is also
        // the pid of the copy.
        const std::string script =
            std::string(ignoreTerm ? "trap '' TERM; " : "") + "exec \"$0\" 60";
        auto started = platform::process::startChild(
            {"/bin/sh", {"-c", script, QFile::encodeName(program_).toStdString()}});
        if (!started) {
            ADD_FAILURE() << "cannot start " << program_.toStdString();
            return -1;
        }
        child_.emplace(std::move(*started));
        // The program path shows in /proc once exec is done; a child that died gives up.
        while (QFile::symLinkTarget(QString("/proc/%1/exe").arg(child_->pid())) != program_ &&
               child_->running()) {
            QThread::usleep(1000);
        }
        return child_->pid();
    }

    bool Reaped() { return !child_->running(); }

    QTemporaryDir dir_;
    QString program_;
    std::optional<platform::process::Child> child_;
};

TEST_F(ChildProcess, NoProcessRunningTheProgram) {
    // trClosedOrNotRunning also covers a process that ended politely; the id of -1 is what tells
    // that nothing was found.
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
    // The child ignores SIGTERM, so a result of trClosedOrNotRunning here would mean that it never
    // got the signal-proof start.
    EXPECT_EQ(outcome.Result, trKilled);
    EXPECT_EQ(outcome.ProcessId, pid);
    EXPECT_TRUE(Reaped());
}

TEST_F(ChildProcess, ProgramFileIsInUseWhileItRuns) {
    EXPECT_FALSE(TCommonClass::IsFileInUse(program_));
    Start(false);
    EXPECT_TRUE(TCommonClass::IsFileInUse(program_));
    // The file must be free again as soon as this call returns, which the next line checks without
    // waiting.
    TCommonClass::TerminateProcessByName(program_, 5000);
    EXPECT_FALSE(TCommonClass::IsFileInUse(program_));
    EXPECT_FALSE(TCommonClass::IsFileInUse(dir_.filePath("missing")));
}

TEST(OwnProcess, IsNeverEnded) {
    // The link gives the path of the running test binary, so the search finds the caller itself;
    // it must be reported by id and left alive.
    const QString self = QFile::symLinkTarget("/proc/self/exe");
    const TTerminateResult outcome = TCommonClass::TerminateProcessByName(self, 100);
    EXPECT_EQ(outcome.Result, trOwnProcess);
    EXPECT_EQ(outcome.ProcessId, getpid());
}

}  // namespace
