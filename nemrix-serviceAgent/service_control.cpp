#include "service_control.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace agent {
namespace {

const std::filesystem::path kSystemdRuntime = "/run/systemd/system";
const std::filesystem::path kUnitFolder = "/etc/systemd/system";

std::filesystem::path unitPath(const ServiceDefinition& service) {
    return kUnitFolder / (service.name + ".service");
}

nemrixlib::Error systemctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "systemctl");
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ)) {
        return std::string("start systemctl: ") + std::strerror(error);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const auto& argument : arguments) {
            command += (command.empty() ? "" : " ") + argument;
        }
        return command + " failed with status " + std::to_string(WEXITSTATUS(status));
    }
    return std::nullopt;
}

// systemd splits ExecStart like a shell; quote the path and escape what the quotes would not hold.
std::string quotedForUnit(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

nemrixlib::Error install(const ServiceDefinition& service) {
    if (std::filesystem::exists(unitPath(service))) {
        return "service " + service.name + " already exists";
    }
    {
        std::ofstream unit(unitPath(service));
        unit << "[Unit]\n"
             << "Description=" << service.displayName << "\n"
             << "After=network.target\n\n"
             << "[Service]\n"
             << "ExecStart=" << quotedForUnit(service.executable.string()) << "\n"
             << "Restart=on-failure\n"
             << "RestartSec=1\n\n"
             << "[Install]\n"
             << "WantedBy=multi-user.target\n";
        if (!unit.flush()) {
            return "write " + unitPath(service).string() + ": " + std::strerror(errno);
        }
    }
    if (auto error = systemctl({"daemon-reload"})) {
        return error;
    }
    return systemctl({"enable", service.name + ".service"});
}

nemrixlib::Error uninstall(const ServiceDefinition& service) {
    if (!std::filesystem::exists(unitPath(service))) {
        return "service " + service.name + " is not installed";
    }
    if (auto error = systemctl({"disable", service.name + ".service"})) {
        return error;
    }
    std::error_code removeError;
    if (!std::filesystem::remove(unitPath(service), removeError)) {
        return "remove " + unitPath(service).string() + ": " + removeError.message();
    }
    return systemctl({"daemon-reload"});
}

}  // namespace

nemrixlib::Error controlService(const std::string& action, const ServiceDefinition& service) {
    if (action != "start" && action != "stop" && action != "restart" && action != "install" &&
        action != "uninstall") {
        return "Unknown action " + action;
    }
    if (!std::filesystem::is_directory(kSystemdRuntime)) {
        return "systemd is not running on this machine; the service cannot be managed here "
               "(action " +
               action + ")";
    }
    if (action == "install") {
        return install(service);
    }
    if (action == "uninstall") {
        return uninstall(service);
    }
    return systemctl({action, service.name + ".service"});
}

bool runningUnderServiceManager() {
    const char* invocation = std::getenv("INVOCATION_ID");
    return invocation != nullptr && *invocation != '\0';
}

}  // namespace agent
