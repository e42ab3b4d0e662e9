/*
 * Turns the argument list into either an Options value or a message with an exit code, in one pass
 * from left to right. Dashes and any "=value" are cut off before the name is compared, so every
 * spelling goes through the same checks. A bad flag or a help request ends the pass at once, and a
 * flag given twice keeps its last value.
 */
#include "options.h"

#include <charconv>

namespace agent {
namespace {

constexpr int kUsageExit = 2;

ParsedOptions invalid(std::string message) {
    return {std::nullopt, std::move(message), kUsageExit};
}

// from_chars skips no spaces and the end pointer must match, so "80x", " 80" and "" give nullopt,
// as do 0 and 65536.
std::optional<int> parsePort(const std::string& text) {
    int port = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || port < 1 ||
        port > 65535) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string argument = arguments[index];
        if (argument == "--" || argument.size() < 2 || argument[0] != '-') {
            break;  // the first non-option ends the options
        }
        // "--port=8080" becomes "port=8080", then name "port" and value "8080". "-port=" yields an
        // empty value that still counts as given, so the next argument is not taken.
        argument.erase(0, argument[1] == '-' ? 2 : 1);
        std::optional<std::string> value;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
        }
        if (argument == "h" || argument == "help") {
            return {std::nullopt, "", 0};
        }
        if (argument != "service" && argument != "port") {
            return invalid("flag provided but not defined: -" + argument);
        }
        if (!value) {
            if (index + 1 >= arguments.size()) {
                return invalid("flag needs an argument: -" + argument);
            }
            // Stepping the index here keeps the loop from reading the value as a flag. It is taken
            // even with a leading dash: "-service -port" sets service to "-port".
            value = arguments[++index];
        }
        if (argument == "service") {
            options.service = *value;
        } else if (auto port = parsePort(*value)) {
            options.port = *port;
        } else {
            return invalid("invalid value \"" + *value + "\" for flag -port: parse error");
        }
    }
    return {options, "", 0};
}

std::string usageText(const std::string& programName) {
    return "Usage of " + programName +
           ":\n"
           "  -port int\n"
           "    \tServer port. (default 57880)\n"
           "  -service string\n"
           "    \tControl the system service.\n";
}

}  // namespace agent
