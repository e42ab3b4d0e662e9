#include "DemoOptions.h"

#include <charconv>

namespace demoserver {
namespace {

std::optional<int> portNumber(const std::string& text) {
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

ParsedOptions failure(std::string message) {
    return {std::nullopt, std::move(message), 2};
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments,
                           const std::filesystem::path& defaultDataFolder) {
    DemoOptions options;
    options.dataFolder = defaultDataFolder;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            return {std::nullopt, usageText(), 0};
        }
        if (name == "--maintenance") {
            options.maintenance = true;
            continue;
        }
        if (i + 1 == arguments.size()) {
            return failure("unknown option or missing value: " + name);
        }
        const std::string& value = arguments[++i];
        if (name == "--port") {
            const auto port = portNumber(value);
            if (!port) {
                return failure("not a port number: " + value);
            }
            options.port = *port;
        } else if (name == "--data") {
            options.dataFolder = value;
        } else if (name == "--maintenance-comment") {
            options.maintenance = true;
            options.maintenanceComment = value;
        } else if (name == "--agent-keys") {
            options.agentKeysFile = value;
        } else if (name == "--update-folder") {
            options.updateFolder = value;
        } else if (name == "--update-key-folder") {
            options.updateKeyFolder = value;
        } else if (name == "--broken-archive") {
            options.brokenArchive = value;
        } else {
            return failure("unknown option: " + name);
        }
    }
    return {options, "", 0};
}

std::string usageText() {
    return "usage: nemrix-demo-server [--port N] [--data FOLDER] [--maintenance]\n"
           "                          [--maintenance-comment TEXT] [--agent-keys FILE]\n"
           "                          [--update-folder FOLDER] [--update-key-folder FOLDER]\n"
           "                          [--broken-archive NAME]\n"
           "  --port N          loopback port (default 7880; 0 chooses a free one)\n"
           "  --data FOLDER     the server's data (users, pages, update files)\n"
           "  --maintenance     announce the service as closed for maintenance\n"
           "  --maintenance-comment TEXT  the maintenance message (implies --maintenance)\n"
           "  --agent-keys FILE the key texts shared with the service agent (KeyHead=, KeyTail=)\n"
           "  --update-folder FOLDER  the update folder (default: the data folder's \"update\")\n"
           "  --update-key-folder FOLDER  where this run's update signing key is made\n"
           "                    (default: a new temporary folder)\n"
           "  --broken-archive NAME  serve this archive of the update folder with a byte changed\n";
}

std::string updateKeyLine(const std::filesystem::path& publicKeyFile) {
    return "update public key: " + publicKeyFile.string();
}

std::string listeningLine(int port) {
    return "listening on 127.0.0.1:" + std::to_string(port);
}

}  // namespace demoserver
