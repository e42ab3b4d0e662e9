// The agent binary as a program: options, service control, console run and stop, port conflicts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "agent_process.h"

namespace {

using namespace agenttest;

// Runs one agent to its end with the folder as its ProgramData and hive. The log and stderr are
// read only after waitForExit, so both are complete by then; a null pointer skips that output. An
// agent that hangs or dies by a signal gives -1, which cannot pass for the expected 1 or 2.
int runToEnd(const TempDir& folder, const std::vector<std::string>& arguments,
             std::string* log = nullptr, std::string* stderrText = nullptr) {
    AgentProcess agent(folder.path(), folder.path() / "HKLM.db", arguments);
    const int code = agent.waitForExit();
    if (log) {
        *log = readFile(agent.logFile());
    }
    if (stderrText) {
        *stderrText = agent.stderrText();
    }
    return code;
}

TEST(AgentProgram, OptionsThatDoNotParsePrintUsageAndExitTwo) {
    // A value that is no number, an option without its value, an unknown option, and a port above
    // the largest possible one, 65535. The last also uses the two-dash form with an equals sign.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-port", "abc"}, {"-port"}, {"-bogus"}, {"--port=99999"}}) {
        TempDir folder;
        std::string stderrText;
        EXPECT_EQ(runToEnd(folder, arguments, nullptr, &stderrText), 2) << arguments[0];
        EXPECT_NE(stderrText.find("-port int"), std::string::npos) << stderrText;
        EXPECT_NE(stderrText.find("Control the system service."), std::string::npos);
    }
}

TEST(AgentProgram, FailedServiceControlLogsTheValidActionsAndExitsOne) {
    // The uninstall case below must fail for want of a service. With the unit installed it could
    // act on the machine's real service instead.
    if (std::filesystem::exists("/etc/systemd/system/nemrixServiceAgent.service")) {
        GTEST_SKIP() << "the service is installed on this machine";
    }
    // The first is no action at all, the second a valid one that fails because nothing is
    // installed. Both must end with the same list of actions and exit code 1.
    for (const char* action : {"bogus", "uninstall"}) {
        TempDir folder;
        std::string log;
        EXPECT_EQ(runToEnd(folder, {"-service", action}, &log), 1) << action;
        EXPECT_NE(log.find("[INFO] Service Control :  " + std::string(action) + "\n"),
                  std::string::npos)
            << log;
        // The blank after the newline belongs to the match: the log entry must go on with an
        // indented line after the list.
        EXPECT_NE(log.find("[ERROR] Valid actions: [\"start\" \"stop\" \"restart\" \"install\" "
                           "\"uninstall\"]\n "),
                  std::string::npos)
            << log;
    }
}

// On the service record backend: the program file is a private copy, since the backend finds
// the service's process by its program file.
TEST(AgentProgram, ServiceActionsInstallStartStopAndRemoveTheService) {
    ::setenv("NEMRIX_SERVICE_BACKEND", "record", 1);
    TempDir folder;
    const auto program = folder.path() / "nemrix-serviceAgent";
    std::filesystem::copy_file(NEMRIX_AGENT_EXE, program);
    const int port = freeLoopbackPort();
    // Each action is a separate, short run of the agent, so what one action must remember for the
    // next cannot stay in its memory. All runs share the folder and hive, and they inherit the
    // backend variable set above from the test's environment.
    const auto control = [&](const std::string& action) {
        AgentProcess agent(folder.path(), folder.path() / "HKLM.db",
                           {"-service", action, "-port", std::to_string(port)}, program);
        return agent.waitForExit();
    };
    // ASSERT guards the steps that later ones build on. The second install is a side check that
    // must be refused and leave the service fit to start.
    ASSERT_EQ(control("install"), 0);
    EXPECT_EQ(control("install"), 1) << "installed twice";
    ASSERT_EQ(control("start"), 0);
    // The control process has already ended here and the server is another process, so
    // waitUntilServing, which looks at its own child, would not do. Polling the port does.
    EXPECT_TRUE(loopbackPortBecomes(port, true));
    ASSERT_EQ(control("restart"), 0);
    EXPECT_TRUE(loopbackPortBecomes(port, true));
    ASSERT_EQ(control("stop"), 0);
    EXPECT_TRUE(loopbackPortBecomes(port, false));
    EXPECT_EQ(control("uninstall"), 0);
    // Exit code 1 shows that uninstall really removed the service record and did not merely leave
    // it stopped.
    EXPECT_EQ(control("start"), 1) << "started after removal";
}

TEST(AgentProgram, ConsoleRunEndsWithCodeZeroOnInterruptOrTerminate) {
    for (const int stopSignal : {SIGINT, SIGTERM}) {
        TempDir folder;
        const int port = freeLoopbackPort();
        AgentProcess agent(folder.path(), folder.path() / "HKLM.db",
                           {"-port", std::to_string(port)});
        // Waiting for the listening port puts the stop into normal running. A signal sent before
        // the agent handles it would kill the process, and waitForExit would give -1 instead of 0.
        ASSERT_TRUE(agent.waitUntilServing(port)) << agent.stderrText();
        agent.sendSignal(stopSignal);
        EXPECT_EQ(agent.waitForExit(), 0) << stopSignal;

        // The agent has ended, so the file is complete and a plain read is enough; settledLog is
        // for an agent that still runs.
        const std::string log = readFile(agent.logFile());
        for (const std::string& line : std::vector<std::string>{
                 "====================\n", "[INFO] Parse Arg...\n", "[INFO] Service Run\n",
                 "[INFO] Starting in terminal\n",
                 "[INFO] Starting Server :  " + std::to_string(port) + "\n", "[INFO] Stopping\n"}) {
            EXPECT_NE(log.find(line), std::string::npos) << line << " missing from\n" << log;
        }
        // The stderr form of the line has a blank before the newline, while the log file form
        // checked above has none.
        EXPECT_NE(agent.stderrText().find("[INFO] Stopping \n"), std::string::npos);
    }
}

// A stop that comes while the server is still binding or about to accept must end the run just
// as one that comes later does: each run ends with code 0, none has to be killed.
TEST(AgentProgram, AStopRightAfterStartEndsTheRun) {
    // Five rounds of four delays make 20 starts, since a race in the start-up shows only when the
    // signal happens to land in a narrow gap.
    for (int round = 0; round < 5; ++round) {
        for (const auto delay :
             {std::chrono::microseconds(0), std::chrono::microseconds(300),
              std::chrono::microseconds(1000), std::chrono::microseconds(3000)}) {
            TempDir folder;
            AgentProcess agent(folder.path(), folder.path() / "HKLM.db",
                               {"-port", std::to_string(freeLoopbackPort())});
            // Waiting for the listening port would come too late for this test. The signals are
            // held earlier, so the delays from 0 to 3000 microseconds can fall before or around
            // the bind.
            ASSERT_TRUE(agent.waitUntilStopSignalsHeld()) << agent.stderrText();
            std::this_thread::sleep_for(delay);
            agent.sendSignal(SIGTERM);
            const int code = agent.waitForExit();
            // The port is only known to be free at the moment it is picked, so another process can
            // bind it before the agent does. Exit code 1 counts as that case only together with
            // the listen error in the log; any other failure reaches the assertion below.
            if (code == 1 &&
                readFile(agent.logFile()).find("[ERROR] run : listen tcp") != std::string::npos) {
                continue;  // another test's server took the port first
            }
            ASSERT_EQ(code, 0) << delay.count() << " us\n" << agent.stderrText();
        }
    }
}

// The listen error goes to the log and to the service logger (stderr: the console, or the
// journal under systemd, where "<3>" marks an error). Under the service manager the service
// stops as if asked to: no failure code that would have the manager start it again.
TEST(AgentProgram, APortInUseIsLoggedAndStopsTheAgent) {
    // This socket must stay open until both cases have run, since it is what keeps the port taken.
    const int blocker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still zero from the initialisation, so the system picks a free port;
    // getsockname then writes the chosen one back into the same address.
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const std::string failure = "[ERROR] run : listen tcp 127.0.0.1:" + port;

    struct Case {
        std::vector<std::string> environment;  // systemd sets INVOCATION_ID for its services
        int exitCode;
        const char* starting;
        const char* errorPrefix;
    };
    // The same failure is run twice. On the console it gives exit code 1 and a plain stderr line;
    // with INVOCATION_ID set it gives code 0 and the "<3>" mark.
    for (const Case& c : {Case{{}, 1, "[INFO] Starting in terminal\n", ""},
                          Case{{"INVOCATION_ID=0123456789abcdef"},
                               0,
                               "[INFO] Starting under service manager\n",
                               "<3>"}}) {
        SCOPED_TRACE(c.starting);
        TempDir folder;
        // AgentProcess drops any INVOCATION_ID the test itself inherited before it adds the case's
        // variables, so the first case counts as a console run even when the tests run under
        // systemd.
        AgentProcess agent(folder.path(), folder.path() / "HKLM.db", {"-port", port},
                           NEMRIX_AGENT_EXE, c.environment);
        EXPECT_EQ(agent.waitForExit(), c.exitCode);
        const std::string log = readFile(agent.logFile());
        EXPECT_NE(log.find(c.starting), std::string::npos) << log;
        EXPECT_NE(log.find(failure), std::string::npos) << log;
        EXPECT_NE(log.find("[INFO] Stopping\n"), std::string::npos) << log;
        EXPECT_NE(agent.stderrText().find(c.errorPrefix + failure), std::string::npos)
            << agent.stderrText();
    }
    ::close(blocker);
}

}  // namespace
