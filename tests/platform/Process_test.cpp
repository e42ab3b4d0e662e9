/*
 * Starts real programs and checks how they are found, stopped, waited for and shaped by
 * StartOptions. start() leaves a program that is not a child of the caller, startChild() returns a
 * handle that ends its program when dropped, and run() waits for the end and collects the output.
 * Most tests run a private copy of sleep, so a search by its path meets only processes of the
 * test. Several end with waitpid() failing with ECHILD, which proves that no child was left
 * unreaped; a test that leaves one behind would break that check.
 */
#include "Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ForkedChild.h"
#include "TempUserFolders.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::process;
using namespace std::chrono_literals;

constexpr uid_t Nobody = 65534;

// Polls until condition holds; a bound against hanging, not a measurement.
template <typename Condition>
bool eventually(Condition condition) {
    // 1000 tries with 10 ms between them give about ten seconds, plus the time the condition
    // itself takes.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// Reads the state from /proc, because a signal-0 kill() would count a zombie as alive. A zombie's
// line reads "State: Z (zombie)"; when the process is gone the file cannot be read and the loop
// never runs.
bool isAlive(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("State:")) {
            return line.find('Z') == std::string::npos;
        }
    }
    return false;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A private copy of sleep: its path belongs to this test alone. Readable and
        // executable by others, for the cases that run it as another user.
        ::chmod(folders_.root().c_str(), 0755);
        sleeper_ = folders_.root() / "sleeper";
        fs::copy_file("/bin/sleep", sleeper_);
    }
    void TearDown() override {
        // Ends sleepers that a failed assertion left running; start() gives no handle that would
        // do it.
        for (const pid_t pid : findByExecutable(sleeper_)) {
            ::kill(pid, SIGKILL);
        }
    }

    // Starts the private sleep, through a shell that first runs shellPrefix when one is given,
    // and waits until it runs under its own path.
    pid_t startSleeper(const std::string& shellPrefix = {}) {
        std::string error;
        const auto pid =
            shellPrefix.empty()
                ? start({sleeper_, {"60"}}, &error)
                : start({"/bin/sh", {"-c", shellPrefix + " exec " + sleeper_.string() + " 60"}},
                        &error);
        EXPECT_TRUE(pid) << error;
        // Until its exec the shell runs under its own path, so a search made too early would miss
        // the process.
        EXPECT_TRUE(eventually([&] { return contains(findByExecutable(sleeper_), *pid); }));
        return pid.value_or(-1);
    }

    TempUserFolders folders_;
    fs::path sleeper_;
};

TEST_F(ProcessTest, StopsPoliteProcessBySigtermAndStubbornOneByKill) {
    const pid_t polite = startSleeper();
    EXPECT_EQ(stop(polite, 5s), StopResult::Stopped);
    // The process is not a child of the test, so its end is watched through /proc instead of
    // waitpid().
    EXPECT_TRUE(eventually([&] { return !isAlive(polite); }));

    // The trap makes SIGTERM ignored, and the sleeper inherits that. stop() therefore waits its
    // 200 ms in vain and has to kill.
    const pid_t stubborn = startSleeper("trap '' TERM;");
    EXPECT_EQ(stop(stubborn, 200ms), StopResult::Killed);
    EXPECT_TRUE(eventually([&] { return !isAlive(stubborn); }));
    EXPECT_TRUE(findByExecutable(sleeper_).empty());
}

TEST_F(ProcessTest, StopReportsNothingToStopAndRefusesItself) {
    ForkedChild ended([](const ForkedChild::Ready&) { return 0; });
    // Once the child is reaped, its id names no process.
    const pid_t freePid = ended.pid();
    ended.wait();
    EXPECT_EQ(stop(freePid, 100ms), StopResult::NotRunning);
    EXPECT_EQ(stop(-1, 100ms), StopResult::NotRunning);
    EXPECT_EQ(stop(ownPid(), 100ms), StopResult::Failed);
}

TEST_F(ProcessTest, StopReapsOwnChild) {
    ForkedChild child([](const ForkedChild::Ready& ready) {
        ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(child.waitReady());
    EXPECT_EQ(stop(child.pid(), 5s), StopResult::Stopped);
    // stop() has already collected the child, so the helper is told not to wait for it again.
    child.reapedElsewhere();
    errno = 0;
    // A zombie would be returned here by its id; -1 with ECHILD means that it was reaped.
    EXPECT_EQ(::waitpid(child.pid(), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "stop() left its own child as a zombie";
}

TEST_F(ProcessTest, FindsStartedProgramEvenAfterItsFileWasReplaced) {
    const pid_t pid = startSleeper();
    EXPECT_EQ(findByExecutable(sleeper_), std::vector<pid_t>{pid});
    // The same file spelled with an extra dot must match, so plain text comparison of the paths is
    // not enough.
    EXPECT_EQ(findByExecutable(folders_.root() / "." / "sleeper"), std::vector<pid_t>{pid});

    // Once the file is removed, the kernel marks the link of the running program as deleted, and
    // the new copy is a different file under the same path. The process must be found nonetheless.
    fs::remove(sleeper_);
    fs::copy_file("/bin/sleep", sleeper_);
    EXPECT_EQ(findByExecutable(sleeper_), std::vector<pid_t>{pid});
    EXPECT_TRUE(contains(findByExecutable(ownExecutable()), ownPid()));
}

TEST_F(ProcessTest, OtherUsersProcessesAreNeitherListedNorStopped) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run a process as another user";
    }
    StartOptions foreignSleeper{sleeper_, {"60"}};
    foreignSleeper.runAs = RunAsUser{Nobody, Nobody, {}};
    std::string error;
    // Held through a handle, because the search in TearDown() does not list another user's
    // processes.
    auto foreign = startChild(foreignSleeper, &error);
    ASSERT_TRUE(foreign) << error;
    const pid_t own = startSleeper();
    EXPECT_EQ(findByExecutable(sleeper_), std::vector<pid_t>{own});
    EXPECT_EQ(stop(foreign->pid(), 100ms), StopResult::Failed);
    EXPECT_TRUE(isAlive(foreign->pid()));

    // Root acting for that user finds and stops its process, and only its.
    EXPECT_EQ(findByExecutable(sleeper_, Nobody), std::vector<pid_t>{foreign->pid()});
    // The third argument narrows the right to stop: even root's own process is refused when root
    // acts for another user.
    EXPECT_EQ(stop(own, 100ms, Nobody), StopResult::Failed);
    EXPECT_TRUE(isAlive(own));
    EXPECT_EQ(stop(foreign->pid(), 5s, Nobody), StopResult::Stopped);
}

TEST_F(ProcessTest, EveryUsersProcessesOfAProgramAreFoundEvenWhereTheirLinkIsClosed) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run a process as another user";
    }
    StartOptions foreignSleeper{sleeper_, {"60"}};
    foreignSleeper.runAs = RunAsUser{Nobody, Nobody, {}};
    std::string error;
    auto foreign = startChild(foreignSleeper, &error);
    ASSERT_TRUE(foreign) << error;
    const pid_t own = startSleeper();
    // Another program that only claims the path as its first argument.
    auto impostor = startChild(
        {"/bin/bash", {"-c", "exec -a " + sleeper_.string() + " /bin/sleep 60"}}, &error);
    ASSERT_TRUE(impostor) << error;
    // Waits until bash has become sleep. The name tells the impostor from the private copy, whose
    // process is called "sleeper".
    ASSERT_TRUE(eventually([&] {
        std::ifstream comm("/proc/" + std::to_string(impostor->pid()) + "/comm");
        std::string name;
        return std::getline(comm, name) && name == "sleep";
    }));
    std::vector<pid_t> both{own, foreign->pid()};
    // The search returns ids in ascending order, while either process may have the lower one.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(findByExecutableOfAnyUser(sleeper_), both);

    // A user who may not read root's program links still finds root's process, not the impostor.
    ForkedChild asNobody([&](const ForkedChild::Ready&) {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            return 2;
        }
        // The child inherited the expected list through the fork, so it compares for itself and
        // reports by exit status.
        return findByExecutableOfAnyUser(sleeper_) == both ? 0 : 1;
    });
    EXPECT_EQ(asNobody.wait(), 0);
}

TEST_F(ProcessTest, TheNearestAncestorOfAUserIsFoundAboveTheCallerOnly) {
    // The caller has the same user id, yet its parent is expected: the search begins one level up.
    EXPECT_EQ(nearestAncestorOwnedBy(::getuid()), ::getppid());
    EXPECT_EQ(nearestAncestorOwnedBy(::getuid() == 0 ? Nobody : 0), std::nullopt);
}

TEST_F(ProcessTest, StartPassesArgumentsUnchangedInTheWorkFolder) {
    const fs::path out = folders_.root() / "argv";
    const fs::path work = folders_.root() / "work folder";
    fs::create_directory(work);
    // Spaces, quotes, an empty string, shell syntax and non-ASCII text: values that would be
    // split, dropped or expanded if they passed through a shell on the way.
    const std::vector<std::string> values{"a b",   "\"quoted\"", "x;y",  "",
                                          "$HOME", "it's",       "`id`", "안녕"};
    // The script takes the output path as $1 and writes the remaining arguments, each closed by a
    // zero byte. It writes to a .part file and renames it last, so once the final name exists both
    // that file and the .cwd file are complete.
    std::vector<std::string> args{"-c",
                                  "out=$1; shift; printf '%s\\0' \"$@\" > \"$out.part\"; "
                                  "pwd > \"$out.cwd\"; mv \"$out.part\" \"$out\"",
                                  "sh", out.string()};
    args.insert(args.end(), values.begin(), values.end());
    std::string error;
    ASSERT_TRUE(start({"/bin/sh", args, work}, &error)) << error;
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));

    std::ifstream written(out, std::ios::binary);
    std::vector<std::string> received;
    // Splitting at zero bytes keeps the empty argument, and the closing zero after the last value
    // adds no extra entry.
    for (std::string value; std::getline(written, value, '\0');) {
        received.push_back(value);
    }
    EXPECT_EQ(received, values);
    std::ifstream cwd(out.string() + ".cwd");
    std::string folder;
    std::getline(cwd, folder);
    EXPECT_EQ(folder, work.string());

    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "start() left a child of ours behind";
}

TEST_F(ProcessTest, StartReportsFailuresWithTheirCause) {
    const fs::path notExecutable = folders_.root() / "plain.txt";
    std::ofstream(notExecutable) << "text";
    ::chmod(notExecutable.c_str(), 0644);
    struct Case {
        fs::path program;
        fs::path workDir;
        std::string expectedCause;
    };
    // A program that does not exist, one without any execute permission, which even root may not
    // run, and a good program with a missing work folder.
    const std::vector<Case> cases{
        {folders_.root() / "missing", {}, std::strerror(ENOENT)},
        {notExecutable, {}, std::strerror(EACCES)},
        {sleeper_, folders_.root() / "no such folder", "no such folder"},
    };
    for (const auto& [program, workDir, expectedCause] : cases) {
        std::string error;
        EXPECT_FALSE(start({program, {}, workDir}, &error)) << program;
        // The caller has only this text to go by, so it must name the program as well as the
        // cause.
        EXPECT_NE(error.find(program.string()), std::string::npos) << error;
        EXPECT_NE(error.find(expectedCause), std::string::npos) << error;
    }
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, RunCollectsOutputAndExitCodeAndEndsWhatOverstays) {
    std::string error;
    const auto done = run({"/bin/sh", {"-c", "printf 'one\\ntwo'; exit 3"}}, 10s, &error);
    ASSERT_TRUE(done) << error;
    EXPECT_EQ(done->output, "one\ntwo");
    EXPECT_EQ(done->exitCode, 3);

    const auto killed = run({"/bin/sh", {"-c", "kill -9 $$"}}, 10s, &error);
    ASSERT_TRUE(killed) << error;
    // Death by a signal leaves no exit code and is reported as -1, but it still counts as a
    // finished run.
    EXPECT_EQ(killed->exitCode, -1);

    // A timeout gives no result at all, and the program must be gone by the time run() returns.
    EXPECT_FALSE(run({sleeper_, {"60"}}, 200ms, &error));
    EXPECT_NE(error.find("did not end within 200 ms"), std::string::npos) << error;
    EXPECT_TRUE(findByExecutable(sleeper_).empty()) << "the overstaying program still runs";

    EXPECT_FALSE(run({folders_.root() / "missing"}, 10s, &error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_FALSE(run({"/bin/true", {}, folders_.root() / "no folder"}, 10s, &error));
    EXPECT_NE(error.find("in " + (folders_.root() / "no folder").string()), std::string::npos)
        << error;
    // Needs no root: run() turns the request down for the option itself.
    StartOptions asNobody{"/bin/true"};
    asNobody.runAs = RunAsUser{Nobody, Nobody, {Nobody}};
    EXPECT_FALSE(run(asNobody, 10s, &error));
    EXPECT_NE(error.find("only start() switches users"), std::string::npos) << error;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "run() left a child of ours behind";
}

// What a started shell found about itself: its descriptors, stdin, status lines (of its child
// cat: the shell changes its signal mask while it waits), environment.
struct StartedState {
    std::set<std::string> fds;
    std::string stdinTarget;
    std::map<std::string, std::string> status;  // "Uid", "Groups", "SigIgn", "SigBlk"
    std::set<std::string> environment;
};

// The signals of a /proc status mask but glibc's two reserved realtime ones (32 and 33), which
// glibc's posix_spawn leaves ignored; a glibc program sets them up itself.
unsigned long long ApplicationSignals(const std::string& mask) {
    // Signal n is bit n - 1 of the mask, so 32 and 33 are bits 31 and 32. A mask of 180000000
    // becomes 0, while an ignored SIGUSR1, signal 10, keeps its 200.
    constexpr unsigned long long GlibcReserved = (1ull << 31) | (1ull << 32);
    return std::stoull(mask, nullptr, 16) & ~GlibcReserved;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ProcessTest, StartChildFollowsItsProgramToTheEndWithItsStreamsInFiles) {
    std::string error;
    const fs::path in = folders_.root() / "in", out = folders_.root() / "out",
                   err = folders_.root() / "err";
    std::ofstream(in) << "typed";
    StartOptions echo{"/bin/sh", {"-c", "cat; echo oops >&2; exit 5"}};
    echo.stdinFile = in;
    echo.stdoutFile = out;
    echo.stderrFile = err;
    auto finished = startChild(echo, &error);
    ASSERT_TRUE(finished) << error;
    // The exit code arrives only after all three streams were used, so the files can be read at
    // once.
    EXPECT_EQ(finished->wait(10s), 5);
    EXPECT_FALSE(finished->running());
    EXPECT_EQ(linesOf(out), std::vector<std::string>{"typed"});
    EXPECT_EQ(linesOf(err), std::vector<std::string>{"oops"});

    auto sleeper = startChild({sleeper_, {"60"}}, &error);
    ASSERT_TRUE(sleeper) << error;
    EXPECT_TRUE(sleeper->running());
    // Running out of time only ends the wait; the program goes on until terminate().
    EXPECT_EQ(sleeper->wait(100ms), std::nullopt);
    sleeper->terminate();
    EXPECT_EQ(sleeper->wait(10s), -1);
    {
        // Leaving the block destroys the handle, which must end the program without being asked.
        auto forgotten = startChild({sleeper_, {"60"}}, &error);
        ASSERT_TRUE(forgotten) << error;
    }
    EXPECT_TRUE(findByExecutable(sleeper_).empty()) << "a dropped handle left its program running";

    // The program itself is fine here; the failure lies in opening its input, and the message has
    // to say so.
    StartOptions noInput{sleeper_, {"60"}};
    noInput.stdinFile = folders_.root() / "missing";
    EXPECT_FALSE(startChild(noInput, &error));
    EXPECT_NE(error.find("standard streams of " + sleeper_.string()), std::string::npos) << error;
    EXPECT_FALSE(startChild({folders_.root() / "missing"}, &error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "startChild() left an unreaped child behind";
}

TEST_F(ProcessTest, StartChildTakesPipesAsItsStreamsAndCanEndWithItsStarterThread) {
    int in[2], out[2];
    // Close-on-exec keeps the child from holding the other pipe ends. If cat had its own copy of
    // the writing end, it would never see the end of its input.
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    StartOptions cat{"/bin/cat"};
    cat.stdinFd = in[0];
    cat.stdoutFd = out[1];
    std::string error;
    auto child = startChild(cat, &error);
    ::close(in[0]);
    ::close(out[1]);
    ASSERT_TRUE(child) << error;
    EXPECT_EQ(::write(in[1], "fed", 3), 3);
    ::close(in[1]);  // its end of input
    // Zeroed and longer than the three bytes expected, so the text is terminated for the
    // comparison.
    char echoed[8] = {};
    EXPECT_EQ(::read(out[0], echoed, sizeof echoed), 3);
    EXPECT_STREQ(echoed, "fed");
    ::close(out[0]);
    EXPECT_EQ(child->wait(10s), 0);

    // The handle is moved out of the thread; destroyed inside it, it would end the program itself
    // and hide whether endSignal works.
    std::optional<Child> orphan;
    std::thread([&] {
        StartOptions tied{sleeper_, {"60"}};
        tied.endSignal = SIGKILL;
        if (auto started = startChild(tied, &error)) {
            orphan.emplace(std::move(*started));
        }
    }).join();
    ASSERT_TRUE(orphan) << error;
    // With no call to terminate(), a result of -1 shows that SIGKILL came from the end of the
    // starting thread.
    EXPECT_EQ(orphan->wait(10s), -1) << "the program outlived the thread that started it";
}

// Holds a leaked descriptor, an ignored SIGUSR1, a blocked SIGUSR2 and a pipe as stdin while a
// program is started, as a careless starter would pass them on.
class StarterSurroundings {
public:
    StarterSurroundings() {
        leaked_ = ::open("/dev/null", O_RDONLY);  // no close-on-exec
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        // The real stdin is kept under another number, so that the destructor can put it back.
        savedStdin_ = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        // Holding the writing end keeps the pipe from reporting the end of input to whoever
        // inherits stdin.
        pipeWriter_ = ends[1];
        ::signal(SIGUSR1, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        ::sigprocmask(SIG_BLOCK, &blocked, &savedMask_);
    }
    // Undoes the constructor's changes, since signal settings and stdin belong to the whole test
    // process and would leak into later tests.
    ~StarterSurroundings() {
        ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
        ::signal(SIGUSR1, SIG_DFL);
        ::dup2(savedStdin_, STDIN_FILENO);
        for (int fd : {savedStdin_, pipeWriter_, leaked_}) {
            ::close(fd);
        }
    }
    int leaked() const { return leaked_; }

private:
    int leaked_ = -1;
    int savedStdin_ = -1;
    int pipeWriter_ = -1;
    sigset_t savedMask_{};
};

TEST_F(ProcessTest, StartOptionsShapeWhatTheProgramInherits) {
    const bool root = ::geteuid() == 0;
    // A trial run learns which number the leaked descriptor gets. The kernel hands out the lowest
    // free one, so each later round gets the same number as long as nothing else was left open.
    const std::string leakedFd = [] {
        StarterSurroundings probe;
        return std::to_string(probe.leaked());
    }();
    // run() takes the same options as start() but cannot switch users.
    const auto startAndWait = [](const StartOptions& options, std::string& error) {
        return start(options, &error).has_value();
    };
    const auto runToTheEnd = [](const StartOptions& options, std::string& error) {
        return run(options, 10s, &error).has_value();
    };
    struct Case {
        const char* name;
        bool clean;  // every option on
        bool asNobody;
        std::function<bool(const StartOptions&, std::string&)> starter;
    };
    // Both starters run with every option on and every option off. Only the first row switches
    // users, and only when the test runs as root.
    for (const Case& current : {Case{"start, defaults", true, root, startAndWait},
                                Case{"start, all off", false, false, startAndWait},
                                Case{"run, defaults", true, false, runToTheEnd},
                                Case{"run, all off", false, false, runToTheEnd}}) {
        SCOPED_TRACE(current.name);
        const fs::path out = folders_.root() / current.name;
        fs::create_directory(out);
        fs::permissions(out, fs::perms::all);  // writable for nobody
        StartOptions options{"/bin/sh",
                             {"-c",
                              // Permanent redirections only: a redirected command would show
                              // the shell's saved copy of stdout among its descriptors.
                              "d=$1; exec > \"$d/fds\"; ls /proc/$$/fd; "
                              "exec > \"$d/stdin\"; readlink /proc/$$/fd/0; "
                              "exec > \"$d/status\"; cat /proc/self/status; "
                              "exec > \"$d/env\"; env; "
                              "exec > \"$d/pwd\"; pwd; touch \"$d/done\"",
                              "sh", out.string()},
                             out};
        // The list replaces the whole environment, so PATH must be given for the shell to find ls,
        // cat and env.
        options.environment = std::vector<std::string>{"MARK=start options", "PATH=/usr/bin:/bin"};
        options.stdinFromDevNull = options.closeInheritedFds = options.resetSignalHandlers =
            current.clean;
        if (current.asNobody) {
            options.runAs = RunAsUser{Nobody, Nobody, {Nobody}};
        }
        std::string error;
        {
            // Lives only while the program is started. What the program inherited is fixed by
            // then, and the test gets its own settings back before it reads the results.
            StarterSurroundings surroundings;
            ASSERT_EQ(std::to_string(surroundings.leaked()), leakedFd);
            ASSERT_TRUE(current.starter(options, error)) << error;
        }
        // The shell creates "done" last, so all the other files are complete when it appears.
        ASSERT_TRUE(eventually([&] { return fs::exists(out / "done"); }));

        StartedState seen;
        for (const auto& fd : linesOf(out / "fds")) {
            seen.fds.insert(fd);
        }
        seen.stdinTarget = linesOf(out / "stdin").at(0);
        for (const auto& line : linesOf(out / "status")) {
            // Cuts a line into name and trimmed value: "Groups:", a tab and "65534 " become
            // "Groups" and "65534". The kernel leaves a space at the end of that line, which would
            // spoil the comparison below.
            const auto colon = line.find(':');
            const auto first = line.find_first_not_of(" \t", colon + 1);
            const auto last = line.find_last_not_of(" \t");
            seen.status[line.substr(0, colon)] =
                first == std::string::npos ? "" : line.substr(first, last + 1 - first);
        }
        for (const auto& line : linesOf(out / "env")) {
            seen.environment.insert(line);
        }

        EXPECT_EQ(linesOf(out / "pwd"), std::vector<std::string>{out.string()});
        EXPECT_TRUE(seen.environment.contains("MARK=start options"));
        // The starter's own HOME must be missing, which shows that the given list was not merely
        // added.
        EXPECT_FALSE(seen.environment.contains("HOME=" + folders_.home().string()));
        if (current.clean) {
            // The shell has only its standard streams: neither the leaked descriptor nor the spare
            // ones of the surroundings came through.
            EXPECT_EQ(seen.fds, (std::set<std::string>{"0", "1", "2"}));
            EXPECT_EQ(seen.stdinTarget, "/dev/null");
            EXPECT_EQ(ApplicationSignals(seen.status["SigIgn"]), 0u) << seen.status["SigIgn"];
            EXPECT_EQ(seen.status["SigBlk"], "0000000000000000");
        } else {
            // With the options off, the same surroundings must show through; otherwise the clean
            // rows would prove nothing.
            EXPECT_TRUE(seen.fds.contains(leakedFd));
            EXPECT_TRUE(seen.stdinTarget.starts_with("pipe:")) << seen.stdinTarget;
            // Only the ignored set: the shell may clear its signal mask when it forks.
            EXPECT_NE(seen.status["SigIgn"], "0000000000000000");
        }
        const std::string uid = std::to_string(current.asNobody ? Nobody : ::geteuid());
        // The line lists the real id before the effective one, and both must have changed, as in
        // 65534 twice.
        EXPECT_TRUE(seen.status["Uid"].starts_with(uid + "\t" + uid)) << seen.status["Uid"];
        if (current.asNobody) {
            // Only the one group given may remain; root's additional groups must be gone.
            EXPECT_EQ(seen.status["Groups"], std::to_string(Nobody));
        }
    }
}

TEST(ProcessDebugger, SeesATracer) {
    EXPECT_FALSE(isDebuggerAttached());
    // PTRACE_TRACEME makes the parent the tracer of the caller. It is done in a child so that the
    // test process itself stays untraced.
    ForkedChild traced([](const ForkedChild::Ready&) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            return 2;
        }
        return isDebuggerAttached() ? 0 : 1;
    });
    EXPECT_EQ(traced.wait(), 0);
}

}  // namespace
