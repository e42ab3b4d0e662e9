/*
 * Carries out one named service action through the platform's service manager and returns an error
 * text or nothing. controlService() checks the name first, handles install and uninstall, then
 * requires an installed service for start, stop and restart.
 */
#include "service_control.h"

#include <cstdlib>

#include "ServiceControl.h"

namespace agent {
namespace {

namespace svc = platform::service;

// The platform calls report success as an empty string; this turns that into an empty optional.
nemrixlib::Error asError(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

nemrixlib::Error expect(bool done, const std::string& what) {
    return done ? std::nullopt : nemrixlib::Error(what);
}

// The path is quoted so that a space does not split it: "/opt/my agent/agent" stays one word
// before -port 57880.
svc::ServiceConfig configOf(const ServiceDefinition& service) {
    return {service.name, service.displayName, service.description,
            "\"" + service.executable.string() + "\" -port " + std::to_string(service.port), 2};
}

}  // namespace

nemrixlib::Error controlService(const std::string& action, const ServiceDefinition& service) {
    if (action != "start" && action != "stop" && action != "restart" && action != "install" &&
        action != "uninstall") {
        return "Unknown action " + action;
    }
    const auto manager = svc::systemServiceManager();
    if (action == "install") {
        const auto config = configOf(service);
        if (auto error = manager->install(config); !error.empty()) {
            return error;
        }
        // Runs only after a successful install. If it fails, the error is returned but the service
        // stays installed.
        return asError(manager->setDescription(service.name, service.description));
    }
    if (action == "uninstall") {
        return asError(svc::uninstall(*manager, service.name));
    }
    if (!manager->exists(service.name)) {
        return "service " + service.name + " is not installed";
    }
    if (action == "stop") {
        return expect(svc::stopAndWait(*manager, service.name),
                      "service " + service.name + " did not stop");
    }
    if (action == "restart") {
        // A service already stopped, or one whose state cannot be queried, skips the stop and goes
        // straight to the start.
        const auto status = manager->query(service.name);
        if (status && status->state != svc::State::Stopped &&
            !svc::stopAndWait(*manager, service.name)) {
            return "service " + service.name + " did not stop";
        }
    }
    return expect(svc::startAndWait(*manager, service.name),
                  "service " + service.name + " did not start");
}

// systemd sets this variable for the services it starts; an empty value counts as not set.
bool runningUnderServiceManager() {
    const char* invocation = std::getenv("INVOCATION_ID");
    return invocation != nullptr && *invocation != '\0';
}

}  // namespace agent
