// nemrix-demo-server: the stand-in product server on loopback, for running the client by hand
// and for whole-program tests.
#include <iostream>
#include <thread>

#include "DemoOptions.h"
#include "DemoServer.h"
#include "PrivateFile.h"
#include "TerminationRequest.h"
#include "agent_settings.h"

namespace {

// Gives std::nullopt both when no file is named and when the settings read from it hold no key
// texts, so the server is built the same way in either case.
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

// The update key's folder: the one given, or a private one of this run that goes with it.
class KeyFolder {
public:
    // owned_ records whether the folder was made here; only then does the destructor remove it, so
    // a folder named by the user stays, with the key files in it.
    explicit KeyFolder(const std::filesystem::path& given)
        : path_(given.empty() ? platform::files::makePrivateTempFolder("nemrix-demo-server-")
                              : given),
          owned_(given.empty()) {}
    ~KeyFolder() {
        if (owned_) {
            std::error_code ignored;
            // The error_code overload reports failure without throwing, which a destructor must
            // not do.
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    KeyFolder(const KeyFolder&) = delete;
    KeyFolder& operator=(const KeyFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool owned_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = demoserver::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                 NEMRIX_DEMO_SERVER_DATA);
    // No options means the run ends here: with exit code 0 the message goes to standard output,
    // otherwise to standard error followed by the usage text.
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
    // Declared before the server so that it outlives it; the folder goes away only after the
    // server is destroyed, also when an exception is caught below.
    const KeyFolder keyFolder(options.updateKeyFolder);
    try {
        demoserver::DemoServer server(
            {options.dataFolder,
             {{options.maintenance, options.maintenanceComment}, options.announceUpdate},
             agentKeys(options.agentKeysFile),
             options.updateFolder,
             keyFolder.path(),
             options.brokenArchive,
             options.trials});
        // Bound before the thread starts, so a failure can still end the program with code 1 and
        // the line printed below can name the port actually obtained.
        const auto port = server.bind(options.port);
        if (!port) {
            std::cerr << "demo server: cannot listen on 127.0.0.1:" << options.port << std::endl;
            return 1;
        }
        std::thread serving([&server] { server.serve(); });
        std::cout << demoserver::updateKeyLine(server.updateFolder().publicKeyFile()) << "\n"
                  << demoserver::listeningLine(*port) << std::endl;
        platform::waitForTerminationRequest();
        // stop() has to precede join(), which waits for serve() to return. The thread uses server
        // by reference, so it must be finished before server is destroyed.
        server.stop();
        serving.join();
    } catch (const std::exception& failure) {
        std::cerr << "demo server: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}
