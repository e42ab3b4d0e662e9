/*
 * Exercises platform::service at two levels. The start, stop and uninstall waits run against a
 * scripted manager and a clock that only their own sleeps move, so timeouts are checked without
 * real delay. The record and systemd backends then go through install, start, stop and uninstall
 * inside a temporary registry, the first with a real process and the second with a shell script in
 * place of systemctl. In both levels an empty string from a manager call means success and a text
 * is the reason for failure.
 */
#include "ServiceControl.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "Process.h"
#include "Registry.h"
#include "RegistryTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace svc = platform::service;
namespace reg = platform::registry;
using namespace std::chrono_literals;
using svc::State;

// A service whose answers follow a script; the last status repeats. Time passes only when the
// waits sleep.
class ScriptedService final : public svc::ServiceManager {
public:
    // Needs at least one entry before the first query, because front() on an empty deque is
    // undefined. A std::nullopt entry plays a failed query.
    std::deque<std::optional<svc::Status>> script;
    std::string startAnswer, stopAnswer;
    bool removed = false;

    bool exists(const std::string&) override { return true; }
    std::optional<svc::Status> query(const std::string&) override {
        auto status = script.front();
        // The last entry is kept, so a script of one StartPending status describes a service that
        // stays pending for ever.
        if (script.size() > 1) {
            script.pop_front();
        }
        return status;
    }
    std::string requestStart(const std::string&) override { return startAnswer; }
    std::string requestStop(const std::string&) override { return stopAnswer; }
    std::string install(const svc::ServiceConfig&) override { return {}; }
    std::string remove(const std::string&) override {
        // Lets a test tell whether uninstall got as far as the deletion.
        removed = true;
        return {};
    }
    std::string setDescription(const std::string&, const std::string&) override { return {}; }
    std::string setRestartOnFailure(const std::string&, int, std::chrono::milliseconds) override {
        return {};
    }
};

// The lambdas from clock() capture this, so the FakeClock must outlive the waits that use them and
// must not be moved meanwhile. As now starts at the epoch, time_since_epoch() is exactly the sum
// of all pauses.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    svc::WaitClock clock() {
        return {[this] { return now; }, [this](std::chrono::milliseconds pause) { now += pause; }};
    }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    }
};

svc::Status status(State state, std::uint32_t checkPoint = 0,
                   std::chrono::milliseconds hint = 2000ms) {
    return {state, checkPoint, hint};
}

// Each case feeds startAndWait one script and checks the result and the fake time spent. Only
// reaching Running counts as started; Stopped, a failed query, a stalled check point and the
// overall cap all give false.
TEST(ServiceWaits, EndAtTheFirstSettledStateAndGiveUpOnAServiceThatMakesNoProgress) {
    struct Case {
        const char* name;
        std::deque<std::optional<svc::Status>> script;
        bool started;
        // Upper bound on the fake time; ending sooner also passes. The 0ms of the first case means
        // that a service already running must be noticed before any sleep.
        std::chrono::milliseconds atMost;
    };
    std::deque<std::optional<svc::Status>> climbing;
    // Check points 0 to 999 rise with every query, so a wait that looked only at progress would go
    // on through the whole script. This case therefore tests the MaxServiceWait limit.
    for (std::uint32_t point = 0; point < 1000; ++point) {
        climbing.push_back(status(State::StartPending, point));
    }
    // The 1s bound for a falling check point (5, then 2) is shorter than the default hint of
    // 2000ms, so the wait must give up on seeing it fall and not sit out the hint. The stuck case,
    // by contrast, has 3s.
    const std::vector<Case> cases = {
        {"running at once", {status(State::Running)}, true, 0ms},
        {"pending with progress, then running",
         {status(State::StartPending, 1), status(State::StartPending, 2), status(State::Running)},
         true,
         1s},
        {"drops out of pending into stopped",
         {status(State::StartPending, 1), status(State::Stopped)},
         false,
         1s},
        {"stuck pending, check point never moves", {status(State::StartPending, 3)}, false, 3s},
        {"check point goes down",
         {status(State::StartPending, 5), status(State::StartPending, 2)},
         false,
         1s},
        {"query fails", {status(State::StartPending, 1), std::nullopt}, false, 1s},
        {"progress for ever is capped", climbing, false, svc::MaxServiceWait + 1s},
    };
    for (const auto& c : cases) {
        // Queries use up the script and sleeps move the clock, so each case needs its own pair.
        ScriptedService service;
        service.script = c.script;
        FakeClock time;
        EXPECT_EQ(svc::startAndWait(service, "s", time.clock()), c.started) << c.name;
        EXPECT_LE(time.elapsed(), c.atMost) << c.name;
    }
}

// A refused stop and a stop that never finishes are different outcomes for uninstall: after a
// refusal it still deletes the service, but after an accepted stop that hangs it reports an error
// and leaves the service installed.
TEST(ServiceWaits, StopAndUninstallFollowTheStopAnswer) {
    {
        ScriptedService refused;
        refused.stopAnswer = "not running";
        refused.script = {status(State::Running)};
        FakeClock time;
        EXPECT_FALSE(svc::stopAndWait(refused, "s", time.clock()));
        EXPECT_EQ(svc::uninstall(refused, "s", time.clock()), "");
        EXPECT_TRUE(refused.removed) << "a refused stop does not prevent the deletion";
    }
    {
        ScriptedService stuck;
        // stopAnswer stays empty, so the stop is accepted, but the check point stays at 7 and
        // Stopped never comes.
        stuck.script = {status(State::StopPending, 7)};
        FakeClock time;
        EXPECT_EQ(svc::uninstall(stuck, "s", time.clock()), "Service Stop Fail");
        EXPECT_FALSE(stuck.removed);
        EXPECT_LE(time.elapsed(), 4s);
    }
    {
        ScriptedService stopping;
        stopping.script = {status(State::StopPending, 1), status(State::Stopped)};
        FakeClock time;
        EXPECT_TRUE(svc::stopAndWait(stopping, "s", time.clock()));
    }
}

// Quotes keep blanks inside one argument and are themselves dropped, so the quoted path with a
// blank comes out whole. Runs of blanks at either end add no arguments, yet an explicit pair of
// quotes gives an empty one: three arguments from the third input.
TEST(ServiceImagePath, SplitsAtBlanksOutsideQuotes) {
    EXPECT_EQ(svc::splitImagePath("\"/opt/my app/agent\" -port 57880"),
              (std::vector<std::string>{"/opt/my app/agent", "-port", "57880"}));
    EXPECT_EQ(svc::splitImagePath("  /bin/true  "), (std::vector<std::string>{"/bin/true"}));
    EXPECT_EQ(svc::splitImagePath("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(svc::splitImagePath("").empty());
}

class ServiceBackendTest : public ::testing::Test {
protected:
    // mkdtemp creates the folder with mode 0700; the chmod lets other accounts enter and read it
    // too. The blank in "bin dir" makes the quoting in config() matter.
    void SetUp() override {
        ::chmod(hives_.folder().c_str(), 0755);
        // A private copy of sleep, so that only this service runs this program file.
        program_ = hives_.folder() / "bin dir" / "sleeper";
        fs::create_directories(program_.parent_path());
        fs::copy_file("/bin/sleep", program_);
    }
    // A test that stops at a failed ASSERT may leave its sleeper running. This runs before hives_
    // is destroyed, so the process ends before its program file is deleted.
    void TearDown() override {
        for (const pid_t pid : platform::process::findByExecutable(program_)) {
            platform::process::stop(pid, 0ms);
        }
    }

    // The program path is quoted because it contains a blank, and 300 makes the copy of sleep run
    // for 300 seconds, far longer than the test needs. The closing 2 is read back from the record
    // as the Start value.
    svc::ServiceConfig config() const {
        return {"testService", "Test Service", "A test service",
                "\"" + program_.string() + "\" 300", 2};
    }

    TempHives hives_;
    fs::path program_;
};

TEST_F(ServiceBackendTest, RecordBackendKeepsTheRecordAndRunsTheProgram) {
    auto manager = svc::makeRecordServiceManager();
    EXPECT_FALSE(manager->exists("testService"));
    EXPECT_FALSE(manager->query("testService"));
    ASSERT_EQ(manager->install(config()), "");
    EXPECT_NE(manager->install(config()), "") << "installed twice";

    const auto key = reg::Key::open(reg::Root::LocalMachine,
                                    "SYSTEM\\CurrentControlSet\\Services\\testService", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("ImagePath"), config().imagePath);
    EXPECT_EQ(key->readDword("Start"), 2u);
    EXPECT_EQ(key->readString("DisplayName"), "Test Service");
    EXPECT_EQ(manager->setDescription("testService", "Described"), "");
    // The key was opened before setDescription, so an open key must show values written later
    // through the manager.
    EXPECT_EQ(key->readString("Description"), "Described");
    EXPECT_NE(manager->setRestartOnFailure("testService", 3, 1000ms), "")
        << "the record backend restarts nothing and must not claim it does";

    EXPECT_EQ(manager->query("testService")->state, State::Stopped);
    ASSERT_TRUE(svc::startAndWait(*manager, "testService"));
    EXPECT_EQ(manager->query("testService")->state, State::Running);
    EXPECT_EQ(platform::process::findByExecutable(program_).size(), 1u);
    EXPECT_FALSE(svc::startAndWait(*manager, "testService")) << "started twice";

    ASSERT_TRUE(svc::stopAndWait(*manager, "testService"));
    // An empty list also shows that the refused second start left no extra process behind.
    EXPECT_TRUE(platform::process::findByExecutable(program_).empty());
    // Started again so that uninstall meets a running service and has to stop it before deleting
    // the record.
    ASSERT_TRUE(svc::startAndWait(*manager, "testService"));
    EXPECT_EQ(svc::uninstall(*manager, "testService"), "");
    EXPECT_TRUE(platform::process::findByExecutable(program_).empty());
    EXPECT_FALSE(manager->exists("testService"));
    EXPECT_FALSE(reg::Key::exists(reg::Root::LocalMachine,
                                  "System\\CurrentControlSet\\Services\\testService"));
}

// Installing only writes the record and does not check the program, so the failure appears at the
// start request, whose message must contain the path.
TEST_F(ServiceBackendTest, RecordBackendReportsAProgramThatCannotRun) {
    auto manager = svc::makeRecordServiceManager();
    auto broken = config();
    broken.imagePath = "\"" + (hives_.folder() / "missing").string() + "\" -port 1";
    ASSERT_EQ(manager->install(broken), "");
    EXPECT_NE(manager->requestStart("testService").find("missing"), std::string::npos);
    EXPECT_FALSE(svc::startAndWait(*manager, "testService"));
}

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// systemctl stood in by a script that records its arguments and keeps one unit's state in a file.
TEST_F(ServiceBackendTest, SystemdBackendWritesTheUnitFromTheRecordAndAsksSystemctl) {
    const fs::path units = hives_.folder() / "units";
    fs::create_directories(units);
    const fs::path calls = hives_.folder() / "calls.txt";
    const fs::path state = hives_.folder() / "state.txt";
    const fs::path systemctl = hives_.folder() / "systemctl";
    // Every call appends its arguments as one line to calls.txt. show prints the state file, or
    // inactive while there is none; start and stop rewrite it; other commands are only logged. The
    // temporary stream closes at the end of this statement, so the script is complete before it is
    // run.
    std::ofstream(systemctl) << "#!/bin/sh\n"
                             << "echo \"$*\" >> '" << calls.string() << "'\n"
                             << "case \"$1\" in\n"
                             << "  show) cat '" << state.string()
                             << "' 2>/dev/null || echo inactive ;;\n"
                             << "  start) echo active > '" << state.string() << "' ;;\n"
                             << "  stop) echo inactive > '" << state.string() << "' ;;\n"
                             << "esac\n";
    // A file written through a stream has no execute permission, and the script is run by its
    // path.
    fs::permissions(systemctl, fs::perms::owner_all);
    auto manager = svc::makeSystemdServiceManager({units, systemctl.string()});

    auto withPercent = config();
    withPercent.imagePath = "\"/opt/my app/100%/agent\" -port 57880";
    ASSERT_EQ(manager->install(withPercent), "");
    ASSERT_EQ(manager->setRestartOnFailure("testService", 3, 1000ms), "");
    const std::string unit = readAll(units / "testService.service");
    EXPECT_NE(unit.find("Description=Test Service\n"), std::string::npos) << unit;
    // systemd treats a percent sign in a unit file as the start of a specifier, so 100% must be
    // written as 100%%. Each argument is quoted separately, which keeps the blank in the path.
    EXPECT_NE(unit.find("ExecStart=\"/opt/my app/100%%/agent\" \"-port\" \"57880\"\n"),
              std::string::npos)
        << unit;
    EXPECT_NE(unit.find("Restart=on-failure\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("StartLimitBurst=3\n"), std::string::npos) << unit;

    EXPECT_EQ(manager->query("testService")->state, State::Stopped);
    EXPECT_TRUE(svc::startAndWait(*manager, "testService"));
    EXPECT_EQ(manager->query("testService")->state, State::Running);
    EXPECT_EQ(svc::uninstall(*manager, "testService"), "");
    EXPECT_FALSE(fs::exists(units / "testService.service"));
    EXPECT_FALSE(manager->exists("testService"));

    // The exact order matters. install gives the first reload and the enable, setRestartOnFailure
    // the second reload. Then come one show for the query, start and show for the wait, and
    // another show for the query. uninstall gives the last four lines: stop, show, disable,
    // reload. The final exists() adds nothing to the log.
    const std::string expected =
        "daemon-reload\n"
        "enable testService.service\n"
        "daemon-reload\n"
        "show --property=ActiveState --value testService.service\n"
        "start testService.service\n"
        "show --property=ActiveState --value testService.service\n"
        "show --property=ActiveState --value testService.service\n"
        "stop testService.service\n"
        "show --property=ActiveState --value testService.service\n"
        "disable testService.service\n"
        "daemon-reload\n";
    EXPECT_EQ(readAll(calls), expected);
}

}  // namespace
