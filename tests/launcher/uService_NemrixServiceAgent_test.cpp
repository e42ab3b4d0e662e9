/*
 * Runs the agent's start and stop logic against a service manager that keeps its record in a test
 * registry and writes down what it is asked to do. A test sets up a record and a running flag,
 * calls the agent, and compares the exact list of calls, so their order is checked as well as
 * their presence. Clock and sleep are replaced too, which lets a pause pass without waiting.
 * Record, flag and call list live on between calls within one test.
 */
#include "uService_NemrixServiceAgent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Registry.h"
#include "RegistryTestSupport.h"
#include "ZipFixture.h"

namespace {

namespace svc = platform::service;
namespace reg = platform::registry;
using namespace std::chrono_literals;

// The fake manager, the fixture and the assertions all use this one record, so a change made
// through one is seen by the others.
const std::string Key = "System\\CurrentControlSet\\Services\\nemrixServiceAgent";

// A service manager with real state: the record in the test's machine hive and a running flag.
// Every call is written down.
class RecordingManager final : public svc::ServiceManager {
public:
    // Kept apart from the record: a test can have a service that is installed but stopped.
    bool running = false;
    bool startWorks = true;
    // Holds the changing calls and the fixture's sleeps in one sequence. Lookups through exists
    // and query leave no entry, so the agent may ask as often as it likes without upsetting an
    // expected list.
    std::vector<std::string> calls;

    bool exists(const std::string&) override {
        return reg::Key::exists(reg::Root::LocalMachine, Key);
    }
    // No record means no status at all, which differs from a service that is installed and
    // stopped.
    std::optional<svc::Status> query(const std::string& name) override {
        if (!exists(name)) {
            return std::nullopt;
        }
        return svc::Status{running ? svc::State::Running : svc::State::Stopped, 0, 1000ms};
    }
    // An empty string means success here and in the other requests; any text is the error. A
    // refused start also leaves the service stopped.
    std::string requestStart(const std::string&) override {
        calls.push_back("start");
        running = startWorks;
        return startWorks ? "" : "refused";
    }
    std::string requestStop(const std::string&) override {
        // Written down before the check, so even a stop request to a stopped service would show in
        // the list.
        calls.push_back("stop");
        if (!running) {
            return "not running";
        }
        running = false;
        return {};
    }
    std::string install(const svc::ServiceConfig& config) override {
        calls.push_back("install " + config.imagePath);
        auto key = reg::Key::open(reg::Root::LocalMachine, Key, true);
        key->writeString("ImagePath", config.imagePath);
        key->writeDword("Start", config.startType);
        return {};
    }
    // Deletes the record but leaves the running flag as it was; a running service has to be
    // stopped first for the two to agree.
    std::string remove(const std::string&) override {
        calls.push_back("remove");
        reg::Key::deleteTree(reg::Root::LocalMachine, Key);
        return {};
    }
    std::string setDescription(const std::string&, const std::string& text) override {
        calls.push_back("description " + text);
        return {};
    }
    std::string setRestartOnFailure(const std::string&, int restarts,
                                    std::chrono::milliseconds delay) override {
        calls.push_back("failure " + std::to_string(restarts) + "/" +
                        std::to_string(delay.count()));
        return {};
    }
};

class ServiceAgentTest : public ::testing::Test {
protected:
    // The program file has to exist before the agent is asked to start, since a missing file makes
    // it give up without touching the service.
    void SetUp() override {
        exe_ = install_.filePath("service/nemrixServiceAgent/nemrix-serviceAgent");
        QDir().mkpath(QFileInfo(exe_).path());
        WriteAll(exe_, "agent");
    }
    // Builds a new agent for each call, so whatever one call leaves for the next must be in the
    // record or the manager. The sleep moves the same clock that the agent reads, so a wait
    // measured by that clock still comes to its end.
    TNemrixServiceAgent Agent() {
        return TNemrixServiceAgent(
            install_.path(), manager_,
            {[this] { return now_; },
             [this](std::chrono::milliseconds pause) {
                 manager_.calls.push_back("sleep " + std::to_string(pause.count()));
                 now_ += pause;
             }});
    }
    // Writes the record directly instead of through install, so preparing a case adds nothing to
    // the call list.
    void Installed(const QString& imagePath, std::uint32_t start, bool running) {
        auto key = reg::Key::open(reg::Root::LocalMachine, Key, true);
        key->writeString("ImagePath", imagePath.toStdString());
        key->writeDword("Start", start);
        manager_.running = running;
    }
    std::string ImagePath() const {
        const auto key = reg::Key::open(reg::Root::LocalMachine, Key, false);
        return key ? key->readString("ImagePath").value_or("") : "";
    }
    // The path is quoted so that a space in it does not split the command line.
    std::string Expected() const { return "\"" + exe_.toStdString() + "\" -port 57880"; }

    TempHives hives_;
    QTemporaryDir install_;
    QString exe_;
    RecordingManager manager_;
    std::chrono::steady_clock::time_point now_{};
};

using Calls = std::vector<std::string>;

// The blocks build on each other: the first installs and starts the service that the second finds
// running. Later blocks overwrite the record and clear the list before they call.
TEST_F(ServiceAgentTest, StartInstallsRepairsOrReinstallsAsTheRecordRequires) {
    const Calls checkInfo = {"description Nemrix Service Agent", "failure 3/1000"};
    bool installed = false;
    {
        SCOPED_TRACE("not installed");
        EXPECT_TRUE(Agent().NemrixServiceAgentStartService(installed));
        EXPECT_TRUE(installed);
        Calls expected = {"install " + Expected()};
        expected.insert(expected.end(), checkInfo.begin(), checkInfo.end());
        expected.push_back("start");
        EXPECT_EQ(manager_.calls, expected);
    }
    {
        SCOPED_TRACE("same program, running");
        manager_.calls.clear();
        EXPECT_TRUE(Agent().NemrixServiceAgentStartService(installed));
        // A matching, running service gets its description and failure settings again but no
        // start.
        EXPECT_EQ(manager_.calls, checkInfo);
    }
    {
        SCOPED_TRACE("same program in other letter case, Start 3: rewritten and restarted");
        Installed(QString::fromStdString(Expected()).toUpper(), 3, true);
        manager_.calls.clear();
        EXPECT_TRUE(Agent().NemrixServiceAgentStartService(installed));
        Calls expected = checkInfo;
        expected.insert(expected.end(), {"stop", "start"});
        // The list has no install: the path and start type are corrected in the existing record,
        // and stop then start makes the running service take them up.
        EXPECT_EQ(manager_.calls, expected);
        EXPECT_EQ(ImagePath(), Expected());
        EXPECT_EQ(reg::Key::open(reg::Root::LocalMachine, Key, false)->readDword("Start"), 2u);
    }
    {
        SCOPED_TRACE("another program: removed, a pause, installed again");
        Installed("\"/opt/other/nemrix-serviceAgent\" -port 57880", 2, true);
        manager_.calls.clear();
        EXPECT_TRUE(Agent().NemrixServiceAgentStartService(installed));
        // The order matters: the foreign service is stopped while its record still exists, and the
        // new one is installed only after the removal and a second's pause.
        Calls expected = {"stop", "remove", "sleep 1000", "install " + Expected()};
        expected.insert(expected.end(), checkInfo.begin(), checkInfo.end());
        expected.push_back("start");
        EXPECT_EQ(manager_.calls, expected);
    }
    {
        SCOPED_TRACE("a start that fails");
        Installed(QString::fromStdString(Expected()), 2, false);
        manager_.startWorks = false;
        EXPECT_FALSE(Agent().NemrixServiceAgentStartService(installed));
        // The flag reports that the service is installed, not that it runs, so it stays true when
        // the start is refused.
        EXPECT_TRUE(installed);
    }
}

TEST_F(ServiceAgentTest, AMissingProgramFileTouchesNothing) {
    Installed("\"/opt/other/agent\"", 2, true);
    QFile::remove(exe_);
    // Starts out true so that the false below must come from the call.
    bool installed = true;
    EXPECT_FALSE(Agent().NemrixServiceAgentStartService(installed));
    EXPECT_FALSE(installed);
    // Stopping with removal counts as success here although the record of the other program stays
    // in place.
    EXPECT_TRUE(Agent().NemrixServiceAgentStopService(true, installed));
    EXPECT_TRUE(manager_.calls.empty());
    EXPECT_TRUE(manager_.exists("nemrixServiceAgent"));
}

TEST_F(ServiceAgentTest, StopStopsARunningServiceAndRemovalDeletesIt) {
    bool installed = true;
    EXPECT_TRUE(Agent().NemrixServiceAgentStopService(false, installed));
    EXPECT_FALSE(installed) << "not installed";
    Installed(QString::fromStdString(Expected()), 2, true);
    EXPECT_TRUE(Agent().NemrixServiceAgentStopService(false, installed));
    EXPECT_TRUE(installed);
    EXPECT_EQ(manager_.calls, Calls({"stop"}));
    EXPECT_TRUE(Agent().NemrixServiceAgentStopService(false, installed)) << "not running";
    // Still the single stop from before: the agent asks for the state and sends no second request.
    EXPECT_EQ(manager_.calls, Calls({"stop"}));
    manager_.running = true;
    EXPECT_TRUE(Agent().NemrixServiceAgentStopService(true, installed));
    // The list was not cleared: the first stop is from the earlier call, and the removal added the
    // second stop and the remove.
    EXPECT_EQ(manager_.calls, Calls({"stop", "stop", "remove"}));
    EXPECT_FALSE(manager_.exists("nemrixServiceAgent"));
}

}  // namespace
