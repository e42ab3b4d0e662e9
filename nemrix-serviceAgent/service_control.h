#pragma once
// The agent as a system service. On Linux the service manager is systemd: "install" writes and
// enables a unit, "uninstall" disables and removes it, "start", "stop" and "restart" ask systemd.
// Where systemd does not run, every action fails with a message that says so.

#include <filesystem>
#include <string>

#include "common_type.h"

namespace agent {

struct ServiceDefinition {
    std::string name;
    std::string displayName;
    std::string description;
    std::filesystem::path executable;
};

inline constexpr const char* kValidActions =
    "[\"start\" \"stop\" \"restart\" \"install\" \"uninstall\"]";

nemrixlib::Error controlService(const std::string& action, const ServiceDefinition& service);

// True when started by the service manager rather than from a terminal.
bool runningUnderServiceManager();

}  // namespace agent
