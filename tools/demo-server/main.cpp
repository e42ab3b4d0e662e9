// nemrix-demo-server: the stand-in product server on loopback, for running the client by hand
// and for whole-program tests.
#include <iostream>
#include <thread>

#include "DemoOptions.h"
#include "DemoServer.h"
#include "Process.h"
#include "TerminationRequest.h"
#include "agent_settings.h"

namespace {

std::optional<demoserver::AgentKeyTexts> agentKeys(const std::filesystem::path& file) {
    if (file.empty()) {
        return std::nullopt;
    }
    const auto settings = agent::readAgentSettings(file);
    if (!settings.keyTexts) {
        return std::nullopt;
    }
    return demoserver::AgentKeyTexts{settings.keyTexts->head, settings.keyTexts->tail};
}

// A folder of this run for the update key when none is given.
std::filesystem::path updateKeyFolder(const std::filesystem::path& given) {
    if (!given.empty()) {
        return given;
    }
    return std::filesystem::temp_directory_path() /
           ("nemrix-demo-server-" + std::to_string(platform::process::ownPid()));
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = demoserver::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                 NEMRIX_DEMO_SERVER_DATA);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr)
            << parsed.message << (parsed.exitCode == 0 ? "" : "\n" + demoserver::usageText());
        return parsed.exitCode;
    }
    const auto& options = *parsed.options;
    // Installed before serving, so a stop that arrives early is not lost.
    if (platform::terminationRequestFd() < 0) {
        std::cerr << "demo server: cannot install the stop signal handlers" << std::endl;
        return 1;
    }
    try {
        demoserver::DemoServer server({options.dataFolder,
                                       {options.maintenance, options.maintenanceComment},
                                       agentKeys(options.agentKeysFile),
                                       options.updateFolder,
                                       updateKeyFolder(options.updateKeyFolder),
                                       options.brokenArchive});
        const auto port = server.bind(options.port);
        if (!port) {
            std::cerr << "demo server: cannot listen on 127.0.0.1:" << options.port << std::endl;
            return 1;
        }
        std::thread serving([&server] { server.serve(); });
        std::cout << demoserver::updateKeyLine(server.updateFolder().publicKeyFile()) << "\n"
                  << demoserver::listeningLine(*port) << std::endl;
        platform::waitForTerminationRequest();
        server.stop();
        serving.join();
    } catch (const std::exception& failure) {
        std::cerr << "demo server: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}
