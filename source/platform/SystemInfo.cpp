/*
 * Asks the kernel for its release, the address-space limit and the processor. The processor text
 * is built in two steps: one function gathers the machine name and /proc/cpuinfo, the other parses
 * them without touching the system, so it can be fed any text.
 */
#include "SystemInfo.h"

#include <fstream>
#include <map>
#include <sstream>

#include <sys/resource.h>
#include <sys/utsname.h>

namespace platform::system {

std::string kernelRelease() {
    utsname names{};
    if (::uname(&names) != 0) {
        return {};
    }
    return std::string(names.sysname) + " " + names.release;
}

std::optional<std::uint64_t> addressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

ProcessorDescription describeProcessor(const std::string& cpuinfo, const std::string& machine) {
    // The first processor's block: "name<tabs>: value" lines up to the first empty one.
    std::map<std::string, std::string> fields;
    std::istringstream lines(cpuinfo);
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        // The kernel pads names with tabs, so "model name", a tab and the colon yield "model name"
        // here; a name of blanks alone becomes empty.
        name.erase(name.find_last_not_of(" \t") + 1);
        const auto start = line.find_first_not_of(' ', colon + 1);
        fields[name] = start == std::string::npos ? std::string() : line.substr(start);
    }
    const auto field = [&](const char* name) {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    };
    ProcessorDescription description{field("model name"), machine};
    if (description.name.empty()) {
        description.name = machine;
    }
    const std::string family = field("cpu family"), model = field("model"),
                      stepping = field("stepping"), maker = field("vendor_id");
    // The long form needs all four fields. If one is absent, the identifier keeps the machine name
    // it was initialised with.
    if (!family.empty() && !model.empty() && !stepping.empty() && !maker.empty()) {
        description.identifier = machine + " Family " + family + " Model " + model + " Stepping " +
                                 stepping + ", " + maker;
    }
    return description;
}

ProcessorDescription describeProcessor() {
    utsname names{};
    const std::string machine = ::uname(&names) == 0 ? names.machine : "";
    std::ifstream file("/proc/cpuinfo");
    std::ostringstream text;
    // Reads to the end of the stream, since files in /proc report no useful size beforehand.
    text << file.rdbuf();
    return describeProcessor(text.str(), machine);
}

}  // namespace platform::system
