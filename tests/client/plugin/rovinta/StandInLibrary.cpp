// A stand-in for the remote-support plug-in's library: each entry point starts its part's
// program from the folder it is handed, passing the window class the part reports to and the
// texts it was given, and answers non-zero when the program started.
#include "Process.h"

#include <cstdint>
#include <string>

namespace {

std::int32_t StartPart(const char* folder, const char* program,
                       std::vector<std::string> arguments) {
    const std::string path = std::string(folder) + "/" + program;
    return platform::process::start({path, std::move(arguments)}) ? 1 : 0;
}

std::string Text(std::int32_t number) {
    return std::to_string(number);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t StartRovintaServer(
    const char* first, const char* second, const char* mainServer, std::int32_t mainPort,
    std::int32_t relayPort, const char* third, const char* windowClass, std::int32_t option3,
    std::int32_t option2, std::int32_t option1, char* folder) {
    return StartPart(folder, "RovintaServer",
                     {windowClass, first, second, third, mainServer, Text(mainPort),
                      Text(relayPort), Text(option1), Text(option2), Text(option3)});
}

__attribute__((visibility("default"))) std::int32_t StartRovintaViewer(
    const char* first, const char* second, const char* mainServer, std::int32_t mainPort,
    std::int32_t relayPort, const char* third, const char* windowClass, std::int32_t option,
    char* folder) {
    return StartPart(folder, "RovintaViewer",
                     {windowClass, first, second, third, mainServer, Text(mainPort),
                      Text(relayPort), Text(option)});
}
}
