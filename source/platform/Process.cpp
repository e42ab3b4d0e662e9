/*
 * Starts programs in three ways and turns a failed start into a text. The options are first copied
 * into a form a child can use without allocating. A detached start forks twice and a followed
 * child forks once; both learn the outcome over a close-on-exec pipe, which also ends when the
 * exec succeeds. A run with collected output uses posix_spawn instead, reads until the end of the
 * output or a deadline, and then reaps the program. The child's set-up exists twice, as direct
 * calls and as spawn actions, so a change to one usually needs the same change in the other.
 */
#include "Process.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "UniqueFd.h"

namespace platform::process {
namespace {

namespace fs = std::filesystem;

// What the helper processes of start() report through the close-on-exec pipe.
enum class StartStage : int {
    Started,
    ForkFailed,
    UserFailed,
    TieFailed,
    WorkDirFailed,
    StreamFailed,
    ExecFailed
};
// Sent as raw bytes between forks of one program, so no conversion is needed. It is far smaller
// than PIPE_BUF, so the messages of the two helpers of start() cannot mix in the pipe.
struct StartReport {
    StartStage stage;
    int value;  // the pid for Started, else errno
};

void report(int fd, StartStage stage, int value) {
    const StartReport message{stage, value};
    [[maybe_unused]] const auto written = ::write(fd, &message, sizeof message);
}

// Everything the forked children need, prepared before fork: they may not allocate.
struct PreparedStart {
    std::string program;
    std::string workDir;
    std::string stdinFile, stdoutFile, stderrFile;
    std::vector<std::string> argvTexts;
    std::vector<std::string> envTexts;
    // argv and envp point into argvTexts and envTexts, so those texts may not be changed or added
    // to once the pointers are taken. A copy of this struct would still point into the original's
    // texts.
    std::vector<char*> argv;
    std::vector<char*> envp;  // empty: inherit
    // Not owned: the caller's options must outlive this object.
    const StartOptions* options;
    int endSignal = 0;  // set only where the program is our own child
};

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    // exec needs the closing null. It also gives an environment that is set but has no entries a
    // vector of size one, so that an empty envp still means only "inherit".
    pointers.push_back(nullptr);
    return pointers;
}

PreparedStart prepare(const StartOptions& options) {
    PreparedStart prepared;
    std::error_code pathFailure;
    // Made absolute here because the child changes to workDir before the exec: bin/tool started
    // from /a with workDir /b still runs /a/bin/tool. If this fails, the path is empty and the
    // exec reports the error.
    prepared.program = fs::absolute(options.program, pathFailure).string();
    prepared.workDir = options.workDir.string();
    // Unlike the program, the stream files stay as given, so a relative name is opened from
    // workDir.
    prepared.stdinFile = options.stdinFile.string();
    prepared.stdoutFile = options.stdoutFile.string();
    prepared.stderrFile = options.stderrFile.string();
    prepared.argvTexts.push_back(options.program.string());
    prepared.argvTexts.insert(prepared.argvTexts.end(), options.args.begin(), options.args.end());
    prepared.argv = pointersTo(prepared.argvTexts);
    if (options.environment) {
        prepared.envTexts = *options.environment;
        prepared.envp = pointersTo(prepared.envTexts);
    }
    prepared.options = &options;
    return prepared;
}

// Handlers vanish at an exec, but ignored signals and the mask survive it; a SIGPIPE ignored by
// the starter would stay ignored in the program. The calls for SIGKILL and SIGSTOP fail, which
// does no harm.
void resetSignals() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The user id goes last: once setuid has given up root, the groups and the group id could no
// longer be set. The chain stops at the first failure and leaves its errno for the report.
bool switchUser(const RunAsUser& user) {
    return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
           ::setuid(user.uid) == 0;
}

void stdinFromDevNull() {
    const int devNull = ::open("/dev/null", O_RDONLY);
    // If stdin was closed, open returns descriptor 0 itself, and closing that would undo the work.
    // When /dev/null cannot be opened, stdin stays as it was.
    if (devNull >= 0 && devNull != STDIN_FILENO) {
        ::dup2(devNull, STDIN_FILENO);
        ::close(devNull);
    }
}

// Opens file as the standard stream fd; true when there is none to open.
bool redirect(const std::string& file, int fd, int flags) {
    if (file.empty()) {
        return true;
    }
    const int opened = ::open(file.c_str(), flags, 0600);
    if (opened < 0) {
        return false;
    }
    // The target was closed and open picked its number, so there is nothing to move, and the close
    // below would lose the stream.
    if (opened == fd) {
        return true;
    }
    const bool moved = ::dup2(opened, fd) >= 0;
    ::close(opened);
    return moved;
}

// Gives the program the starter's descriptor fd as the standard stream target.
bool hand(int fd, int target) {
    if (fd < 0) {
        return true;
    }
    if (fd == target) {
        return ::fcntl(fd, F_SETFD, 0) == 0;  // dup2 would leave close-on-exec set
    }
    // The duplicate does not carry close-on-exec, so it lives through the exec even when the
    // starter's own descriptor does not.
    return ::dup2(fd, target) >= 0;
}

// Runs in the forked grandchild: only async-signal-safe calls from here on.
[[noreturn]] void execDetached(int reportFd, const PreparedStart& prepared) {
    const StartOptions& options = *prepared.options;
    ::setsid();
    // Comes before the change of folder and the opening of files, so that both are checked with
    // the new user's rights and new output files belong to that user.
    if (options.runAs && !switchUser(*options.runAs)) {
        // Each failure ends with _exit, since exit would run the starter's exit handlers and flush
        // its copied buffers a second time.
        report(reportFd, StartStage::UserFailed, errno);
        ::_exit(127);
    }
    // After the switch of user, which clears it.
    if (prepared.endSignal != 0 && ::prctl(PR_SET_PDEATHSIG, prepared.endSignal) != 0) {
        report(reportFd, StartStage::TieFailed, errno);
        ::_exit(127);
    }
    if (!prepared.workDir.empty() && ::chdir(prepared.workDir.c_str()) != 0) {
        report(reportFd, StartStage::WorkDirFailed, errno);
        ::_exit(127);
    }
    if (options.resetSignalHandlers) {
        resetSignals();
    }
    // The stream settings are applied in rising priority: /dev/null, then a file, then a
    // descriptor. The last one given wins.
    if (options.stdinFromDevNull) {
        stdinFromDevNull();
    }
    if (!redirect(prepared.stdinFile, STDIN_FILENO, O_RDONLY) ||
        !redirect(prepared.stdoutFile, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) ||
        !redirect(prepared.stderrFile, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC) ||
        !hand(options.stdinFd, STDIN_FILENO) || !hand(options.stdoutFd, STDOUT_FILENO)) {
        report(reportFd, StartStage::StreamFailed, errno);
        ::_exit(127);
    }
    if (options.closeInheritedFds) {
        // Close-on-exec rather than closed: the report pipe must stay usable until exec.
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    }
    if (prepared.envp.empty()) {
        ::execv(prepared.program.c_str(), prepared.argv.data());
    } else {
        ::execve(prepared.program.c_str(), prepared.argv.data(), prepared.envp.data());
    }
    // Reached only when the exec failed, as a successful one does not return.
    report(reportFd, StartStage::ExecFailed, errno);
    ::_exit(127);
}

// The intermediate child: starts the program in a grandchild and ends at once, so that the
// program is adopted by init and never becomes our zombie.
[[noreturn]] void forkDetached(int reportFd, const PreparedStart& prepared) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
        execDetached(reportFd, prepared);
    }
    if (grandchild < 0) {
        report(reportFd, StartStage::ForkFailed, errno);
    } else {
        // The grandchild is already running, so its failure report can reach the pipe before or
        // after this message; readStartReports copes with both orders.
        report(reportFd, StartStage::Started, grandchild);
    }
    ::_exit(0);
}

// What execDetached does to a program before its exec, as posix_spawn attributes and file
// actions, in the same order. posix_spawn does not copy our address space as fork does: a
// program run from a worker thread then neither stalls the other threads while the copy is made
// nor makes their next writes to every page fault.
class SpawnSetup {
public:
    // posix_spawn carries out the file actions in the order they are added, so the order here is
    // part of the behaviour: the folder changes before relative stream files are opened.
    SpawnSetup(const PreparedStart& prepared, int stdoutFd) {
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_init(&actions_);
        const StartOptions& options = *prepared.options;
        short flags = POSIX_SPAWN_SETSID;
        if (options.resetSignalHandlers) {
            sigset_t signals;
            sigfillset(&signals);
            posix_spawnattr_setsigdefault(&attributes_, &signals);
            sigemptyset(&signals);
            posix_spawnattr_setsigmask(&attributes_, &signals);
            // Without these two flags posix_spawn ignores the signal sets stored above.
            flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        }
        posix_spawnattr_setflags(&attributes_, flags);
        // Added first, so a stdoutFile or stdoutFd in the options replaces the capture pipe.
        posix_spawn_file_actions_adddup2(&actions_, stdoutFd, STDOUT_FILENO);
        if (!prepared.workDir.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions_, prepared.workDir.c_str());
        }
        if (options.stdinFromDevNull) {
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        addOpen(prepared.stdinFile, STDIN_FILENO, O_RDONLY);
        addOpen(prepared.stdoutFile, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        addOpen(prepared.stderrFile, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        if (options.stdinFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions_, options.stdinFd, STDIN_FILENO);
        }
        if (options.stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions_, options.stdoutFd, STDOUT_FILENO);
        }
        // Has to stay last, because the dup2 actions before it need descriptors above stderr that
        // this one closes. Real closing is possible here, as a failed exec comes back from
        // posix_spawn and not through a pipe.
        if (options.closeInheritedFds) {
            posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        }
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    // A member-wise copy would share the action list, and both destructors would free it.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 with child set, or the errno of what failed before or at the program's exec.
    int spawn(const PreparedStart& prepared, pid_t& child) const {
        // posix_spawn has no "inherit" of its own, so the caller's environment is passed on
        // explicitly.
        char* const* environment = prepared.envp.empty() ? environ : prepared.envp.data();
        return posix_spawn(&child, prepared.program.c_str(), &actions_, &attributes_,
                           prepared.argv.data(), environment);
    }

private:
    void addOpen(const std::string& file, int fd, int flags) {
        if (!file.empty()) {
            posix_spawn_file_actions_addopen(&actions_, fd, file.c_str(), flags, 0600);
        }
    }

    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// Reads fd to its end, keeping the first MaxRunOutput bytes; false when the end did not come
// within limit.
bool readUntilEnd(int fd, std::string& output, std::chrono::milliseconds limit) {
    constexpr std::size_t MaxRunOutput = 1 << 20;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        // Worked out anew on each turn, so that neither a trickle of output nor interrupted polls
        // stretch the limit. Less than a whole millisecond left truncates to 0 and counts as
        // expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&watch, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A timeout and a failed poll look the same to run(), which kills the program in both
        // cases.
        if (ready <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The end comes once the last holder of the write end has closed it, so a process the
        // program leaves behind with the same stdout delays it. A read error counts as the end
        // too.
        if (got <= 0) {
            return true;
        }
        // With 1048000 bytes kept and 4096 read, only 576 are added to reach 1048576. Later blocks
        // add nothing but are still read, so that the program does not block on a full pipe.
        output.append(buffer, std::min(static_cast<std::size_t>(got),
                                       MaxRunOutput - std::min(MaxRunOutput, output.size())));
    }
}

// Expects a failure report, whose value is an errno. runAs is set whenever UserFailed arrives,
// because execDetached reports that stage only after trying to switch; ForkFailed takes the
// default text.
std::string startFailure(const StartReport& report, const StartOptions& options) {
    const std::string program = options.program.string();
    const std::string cause = std::strerror(report.value);
    switch (report.stage) {
        case StartStage::UserFailed:
            return "cannot start " + program + " as uid " + std::to_string(options.runAs->uid) +
                   ": " + cause;
        case StartStage::TieFailed:
            return "cannot tie " + program + " to the thread that starts it: " + cause;
        case StartStage::WorkDirFailed:
            return "cannot start " + program + " in " + options.workDir.string() + ": " + cause;
        case StartStage::StreamFailed:
            return "cannot open the standard streams of " + program + ": " + cause;
        case StartStage::ExecFailed:
            return "cannot run " + program + ": " + cause;
        default:
            return "cannot start " + program + ": " + cause;
    }
}

// The pid of the started program, or the failure that a helper process reported. The pipe
// ends when the program has been exec'ed (close-on-exec) or its helper has given up.
std::optional<pid_t> readStartReports(int fd, const StartOptions& options, std::string* error) {
    std::optional<pid_t> started;
    StartReport report{};
    ssize_t got = 0;
    while ((got = ::read(fd, &report, sizeof report)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Started is not final: the grandchild may still fail to enter its folder or to exec.
        // Reading goes on to the end of the pipe, and a later failure discards the pid.
        if (got == static_cast<ssize_t>(sizeof report) && report.stage == StartStage::Started) {
            started = report.value;
            continue;
        }
        if (error != nullptr) {
            *error = got == static_cast<ssize_t>(sizeof report)
                         ? startFailure(report, options)
                         : "cannot start " + options.program.string() + ": broken report pipe";
        }
        return std::nullopt;
    }
    // The pipe ended without a message, for instance because the helper was killed before it could
    // write.
    if (!started && error != nullptr) {
        *error = "cannot start " + options.program.string() + ": no report from the new process";
    }
    return started;
}

}  // namespace

pid_t ownPid() {
    return ::getpid();
}

pid_t ownThreadId() {
    return ::gettid();
}

std::optional<pid_t> start(const StartOptions& options, std::string* error) {
    const PreparedStart prepared = prepare(options);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        if (error != nullptr) {
            *error = "cannot start " + options.program.string() + ": " + std::strerror(errno);
        }
        return std::nullopt;
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        forkDetached(writeEnd.get(), prepared);
    }
    // Saved at once, as closing the write end may change errno.
    const int forkErrno = errno;
    // The parent has to drop its own write end, or the read would wait for an end of the pipe that
    // never comes.
    writeEnd.reset();
    if (child < 0) {
        if (error != nullptr) {
            *error = "cannot start " + options.program.string() + ": " + std::strerror(forkErrno);
        }
        return std::nullopt;
    }
    // Reaps the intermediate child only, which exits right after its report. Waiting before
    // reading cannot block, since the few small messages fit into the pipe's buffer.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return readStartReports(readEnd.get(), options, error);
}

std::optional<RunResult> run(const StartOptions& options, std::chrono::milliseconds limit,
                             std::string* error) {
    const auto fail = [&](const std::string& text) -> std::optional<RunResult> {
        if (error != nullptr) {
            *error = text;
        }
        return std::nullopt;
    };
    const std::string program = options.program.string();
    // SpawnSetup has no step that switches users, so without this refusal the program would run
    // with the caller's rights.
    if (options.runAs) {
        return fail("cannot run " + program + " as another user: only start() switches users");
    }
    const PreparedStart prepared = prepare(options);
    int outputEnds[2];
    if (::pipe2(outputEnds, O_CLOEXEC) != 0) {
        return fail("cannot run " + program + ": " + std::strerror(errno));
    }
    UniqueFd outputRead(outputEnds[0]);
    UniqueFd outputWrite(outputEnds[1]);
    pid_t child = -1;
    const int failure = SpawnSetup(prepared, outputWrite.get()).spawn(prepared, child);
    // Only the program may hold the write end now; otherwise the output would never end and each
    // run would use up its limit.
    outputWrite.reset();
    // posix_spawn returns the error number itself, so the text is made from failure and not from
    // errno.
    if (failure != 0) {
        const std::string where = prepared.workDir.empty() ? "" : " in " + prepared.workDir;
        return fail("cannot run " + program + where + ": " + std::strerror(failure));
    }
    RunResult result;
    const bool ended = readUntilEnd(outputRead.get(), result.output, limit);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    // The program is reaped after a kill as well, so that no zombie stays behind.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        return fail(program + " did not end within " + std::to_string(limit.count()) + " ms");
    }
    // A program that ends badly is still a result: exit status 3 gives exitCode 3, while
    // std::nullopt is kept for a failed start or a timeout.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<Child> startChild(const StartOptions& options, std::string* error) {
    const auto fail = [&](const std::string& text) -> std::optional<Child> {
        if (error != nullptr) {
            *error = text;
        }
        return std::nullopt;
    };
    PreparedStart prepared = prepare(options);
    // Set only here. In start() the program's parent is the intermediate child, which exits at
    // once, so the signal would strike right after the start.
    prepared.endSignal = options.endSignal;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return fail("cannot start " + options.program.string() + ": " + std::strerror(errno));
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        execDetached(writeEnd.get(), prepared);
    }
    const int forkErrno = errno;
    writeEnd.reset();
    if (child < 0) {
        return fail("cannot start " + options.program.string() + ": " + std::strerror(forkErrno));
    }
    // The pipe ends at the exec (close-on-exec), or brings the failure first.
    StartReport report{};
    ssize_t got = 0;
    while ((got = ::read(readEnd.get(), &report, sizeof report)) < 0 && errno == EINTR) {
    }
    // No Started message is sent on this path, as fork already gave the pid, so a complete report
    // means failure. The child is then on its way out through _exit and is reaped here.
    if (got == static_cast<ssize_t>(sizeof report)) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(startFailure(report, options));
    }
    // The pid is handed over unreaped; from here on the Child handle has to wait for it.
    return Child(child);
}

}  // namespace platform::process
