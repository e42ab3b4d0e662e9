/*
 * Starts the agent: it blocks the stop signals, directs the log into the agent's folder and parses
 * the arguments, then either carries out one service action and exits or runs the program until it
 * is stopped. The order matters, since the log starts a thread and the later steps report through
 * the log.
 */
#include <signal.h>

#include <filesystem>
#include <iostream>

#include "agent_settings.h"
#include "common_log.h"
#include "common_log_queue.h"
#include "common_log_rotate.h"
#include "options.h"
#include "program.h"
#include "service_control.h"

namespace {

using nemrixlib::CommonLogPrintln;

void logIntoFolder(const std::filesystem::path& folder) {
    // With an error code these calls do not throw; if the folder cannot be used, opening the log
    // below fails and is caught, so the agent still starts.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Not writable by others: agent.conf beside the log holds the key texts.
    std::filesystem::permissions(folder, std::filesystem::perms(0755),
                                 std::filesystem::perm_options::replace, error);
    try {
        // Requests never wait for the disk: a thread of the log writes the file.
        nemrixlib::CommonLogSetOutput(std::make_shared<nemrixlib::QueuedLogOutput>(
            std::make_shared<nemrixlib::RotatingLogFile>(folder / "service.log")));
    } catch (const std::exception& failure) {
        std::cerr << "logging to stderr: " << failure.what() << std::endl;
    }
}

void blockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the log's thread is started: a new thread inherits the signal mask, and one
    // started earlier could still take SIGINT or SIGTERM.
    blockStopSignals();
    const std::filesystem::path folder = agent::agentFolder();
    logIntoFolder(folder);
    CommonLogPrintln({"===================="});
    CommonLogPrintln({"[INFO] Parse Arg..."});

    const std::string programName = std::filesystem::path(argv[0]).filename().string();
    const auto parsed = agent::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        // An empty message means there is nothing to explain, so the usage text is printed alone.
        if (!parsed.message.empty()) {
            std::cerr << parsed.message << "\n";
        }
        std::cerr << agent::usageText(programName);
        return parsed.exitCode;
    }
    const agent::Options& options = *parsed.options;
    const agent::Config config{agent::kServiceName, "Nemrix Service Agent", "Nemrix Service Agent",
                               options.port};

    CommonLogPrintln({"[INFO] Service New"});
    // The link gives the running executable's full path, whatever argv[0] or the working directory
    // is.
    const agent::ServiceDefinition service{config.Name, config.DisplayName, config.Description,
                                           std::filesystem::read_symlink("/proc/self/exe"),
                                           options.port};
    CommonLogPrintln({"[INFO] Service Logger"});

    // A service action ends the process here, before agent.conf is read.
    if (!options.service.empty()) {
        CommonLogPrintln({"[INFO] Service Control : ", options.service});
        if (auto error = agent::controlService(options.service, service)) {
            CommonLogPrintln(
                {"[ERROR] Valid actions: " + std::string(agent::kValidActions) + "\n", *error});
            std::cerr << *error << "\nValid actions: " << agent::kValidActions << std::endl;
            return 1;
        }
        return 0;
    }

    CommonLogPrintln({"[INFO] Service Run"});
    // The settings are read once at this point, so an edited agent.conf takes effect at the next
    // start.
    agent::program running(config, agent::readAgentSettings(folder / "agent.conf"),
                           !agent::runningUnderServiceManager());
    return running.runUntilStopped();
}
