// nemrix-reg: reads and writes the registry hive from the command line, as scripts need.

#include <algorithm>
#include <cctype>
#include <iostream>

#include "FileIo.h"
#include "RegCommandLine.h"
#include "RegOperations.h"

namespace {

// An empty result means nobody could be asked, which the caller can tell apart from a refusal
// (false).
std::optional<bool> askOnTerminal(const std::string& question) {
    if (!platform::files::stdinIsTerminal()) {
        return std::nullopt;
    }
    std::cout << question << std::flush;
    std::string answer;
    // End of input before any answer counts as no.
    if (!std::getline(std::cin, answer)) {
        return false;
    }
    // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative values,
    // which is undefined.
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "YES" passes; an empty line or "y " with a trailing space is a no.
    return answer == "y" || answer == "yes";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Beside other arguments, "/?" goes to the parser instead.
    if (arguments.size() == 1 && arguments[0] == "/?") {
        std::cout << regtool::usageText();
        return 0;
    }
    regtool::Command command;
    try {
        command = regtool::parseCommandLine(arguments);
    } catch (const regtool::UsageError& error) {
        std::cerr << "ERROR: " << error.what() << "\n\n" << regtool::usageText();
        return 1;
    }
    return regtool::runCommand(command, std::cout, std::cerr, askOnTerminal);
}
