#pragma once
// The agent's "-service" actions, carried out by the platform's service control (systemd where
// it runs, else the service record in the machine hive).

#include <filesystem>
#include <string>

#include "common_type.h"

namespace agent {

struct ServiceDefinition {
    std::string name;
    std::string displayName;
    std::string description;
    std::filesystem::path executable;
    int port = 0;
};

inline constexpr const char* kValidActions =
    "[\"start\" \"stop\" \"restart\" \"install\" \"uninstall\"]";

nemrixlib::Error controlService(const std::string& action, const ServiceDefinition& service);

// True when started by the service manager rather than from a terminal.
bool runningUnderServiceManager();

}  // namespace agent
