// nemrix-reg's command line: NUL-separated arguments are parsed into a command or refused with
// a usage error; a parsed ADD's data converts to a value or is refused.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "RegCommandLine.h"
#include "RegValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    try {
        const regtool::Command command = regtool::parseCommandLine(arguments);
        if (command.operation == regtool::Operation::Add) {
            (void)regtool::dataText(regtool::parseValue(command.type, command.data));
        }
    } catch (const std::exception&) {
    }
    return 0;
}
