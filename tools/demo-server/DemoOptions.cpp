/*
 * Turns the command line into a DemoOptions, and builds the fixed texts the program prints.
 * parseOptions walks the arguments once, from left to right: switches without a value come first
 * in the loop, then each other name takes the next argument as its value. The first problem ends
 * the walk with a message and exit code 2, and a request for help ends it with the usage and exit
 * code 0. Only a walk that reaches the end returns options.
 */
#include "DemoOptions.h"

#include <charconv>

namespace demoserver {
namespace {

// A whole decimal number from low to high.
std::optional<int> numberIn(const std::string& text, int low, int high) {
    // from_chars takes no leading space or plus sign, and the test of end refuses leftovers: "80x"
    // stops after 80 and fails. For a port, "70000" parses but lies above 65535, and "99999999999"
    // already fails as out of range for int.
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The missing options tell the caller to stop; 2 becomes the exit code, apart from the 0 that help
// gives.
ParsedOptions failure(std::string message) {
    return {std::nullopt, std::move(message), 2};
}

std::optional<LoginAnswer> loginAnswerNamed(const std::string& name) {
    // Names must match exactly, including case. A new kind needs an entry here and a mention in
    // the usage text and in parseOptions' error message.
    static const std::pair<const char*, LoginAnswer> names[] = {{"normal", LoginAnswer::Normal},
                                                                {"500", LoginAnswer::ServerError},
                                                                {"close", LoginAnswer::Close},
                                                                {"silent", LoginAnswer::Silent},
                                                                {"not-json", LoginAnswer::NotJson}};
    for (const auto& [text, answer] : names) {
        if (name == text) {
            return answer;
        }
    }
    return std::nullopt;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments,
                           const std::filesystem::path& defaultDataFolder) {
    DemoOptions options;
    options.dataFolder = defaultDataFolder;
    // A repeated option overwrites the earlier value, so the last one wins. Errors and help count
    // in order of appearance: "--port x --help" reports the port and never gets to the help.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            return {std::nullopt, usageText(), 0};
        }
        if (name == "--maintenance") {
            options.maintenance = true;
            continue;
        }
        if (name == "--announce-update") {
            options.announceUpdate = true;
            continue;
        }
        // An unknown name in last place ends here too, since names are compared only once a value
        // is at hand; hence the message that covers both cases.
        if (i + 1 == arguments.size()) {
            return failure("unknown option or missing value: " + name);
        }
        // The next argument is taken whatever it looks like, so "--data --maintenance" names a
        // folder and does not set maintenance. The reference name still points at the option after
        // i moves on.
        const std::string& value = arguments[++i];
        if (name == "--port") {
            const auto port = numberIn(value, 0, 65535);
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
        } else if (name == "--version-delay") {
            // The upper limit is ten minutes.
            const auto delay = numberIn(value, 0, 600000);
            if (!delay) {
                return failure("not a delay in milliseconds (0 to 600000): " + value);
            }
            options.trials.versionDelay = std::chrono::milliseconds(*delay);
        } else if (name == "--login-answer") {
            const auto answer = loginAnswerNamed(value);
            if (!answer) {
                return failure("not a log-in answer (normal, 500, close, silent, not-json): " +
                               value);
            }
            options.trials.loginAnswer = *answer;
        } else {
            return failure("unknown option: " + name);
        }
    }
    // Folders and files are passed on as given, without a look at the disk.
    return {options, "", 0};
}

std::string usageText() {
    // The defaults and kinds named in this text are written by hand: 7880 repeats
    // DemoOptions::port, and the log-in kinds repeat the table in loginAnswerNamed, so they must
    // change together.
    return "usage: nemrix-demo-server [--port N] [--data FOLDER] [--maintenance]\n"
           "                          [--maintenance-comment TEXT] [--announce-update]\n"
           "                          [--agent-keys FILE]\n"
           "                          [--update-folder FOLDER] [--update-key-folder FOLDER]\n"
           "                          [--broken-archive NAME] [--version-delay MS]\n"
           "                          [--login-answer KIND]\n"
           "  --port N          loopback port (default 7880; 0 chooses a free one)\n"
           "  --data FOLDER     the server's data (users, pages, update files)\n"
           "  --maintenance     announce the service as closed for maintenance\n"
           "  --maintenance-comment TEXT  the maintenance message (implies --maintenance)\n"
           "  --announce-update announce a newer build: the update counts one above the data\n"
           "                    folder's, so an installation that recorded those updates\n"
           "                    itself from the update folder\n"
           "  --agent-keys FILE the key texts shared with the service agent (KeyHead=, KeyTail=)\n"
           "  --update-folder FOLDER  the update folder (default: the data folder's \"update\")\n"
           "  --update-key-folder FOLDER  where this run's update signing key is made\n"
           "                    (default: a new temporary folder)\n"
           "  --broken-archive NAME  serve this archive of the update folder with a byte changed\n"
           "  --version-delay MS  answer the version request only after MS milliseconds\n"
           "  --login-answer KIND  answer the log-in post with: normal, 500, close (end the\n"
           "                    connection after the headers), silent (never), not-json\n";
}

std::string updateKeyLine(const std::filesystem::path& publicKeyFile) {
    return "update public key: " + publicKeyFile.string();
}

// Takes the port really bound, which differs from the option when that was 0.
std::string listeningLine(int port) {
    return "listening on 127.0.0.1:" + std::to_string(port);
}

}  // namespace demoserver
