// The record backend: runs a service's program from its record, as the calling user, and finds
// it again by its program file.

#include <exception>

#include "Process.h"
#include "ServiceControl.h"
#include "ServiceRecord.h"

namespace platform::service {
namespace {

using namespace std::chrono_literals;

// How long a stop request lets the program end by itself before it is killed.
constexpr std::chrono::milliseconds PoliteStopWait = 10s;

// Holds no state: each call reads the record again and looks for processes by program file, so a
// manager made later, or in another process, finds a service that this one started. Because
// requestStop waits for the processes itself, no pending state is ever reported and the waits in
// ServiceControl end at their first query.
class RecordServiceManager final : public ServiceManager {
public:
    bool exists(const std::string& name) override { return record::read(name).has_value(); }

    std::optional<Status> query(const std::string& name) override {
        const auto config = record::read(name);
        if (!config) {
            return std::nullopt;
        }
        Status status;
        // checkPoint and waitHint keep their defaults, as they matter only while a state is
        // pending.
        status.state = runningPids(*config).empty() ? State::Stopped : State::Running;
        return status;
    }

    std::string requestStart(const std::string& name) override {
        const auto config = record::read(name);
        if (!config) {
            return "service " + name + " does not exist";
        }
        if (config->startType == 4) {
            return "service " + name + " is disabled";
        }
        // Keeps a second request from starting another copy of the program.
        if (!runningPids(*config).empty()) {
            return "service " + name + " is already running";
        }
        auto parts = splitImagePath(config->imagePath);
        if (parts.empty()) {
            return "service " + name + " has no program";
        }
        // Copied out before the erase, which shifts the arguments to the front. The image path
        // "/opt/app/run" -v gives the program /opt/app/run, the argument -v and the working folder
        // /opt/app.
        const std::filesystem::path program = parts.front();
        parts.erase(parts.begin());
        process::StartOptions options(program, parts);
        options.workDir = program.parent_path();
        std::string error;
        if (!process::start(options, &error)) {
            return "start service " + name + ": " + error;
        }
        return {};
    }

    std::string requestStop(const std::string& name) override {
        const auto config = record::read(name);
        if (!config) {
            return "service " + name + " does not exist";
        }
        const auto pids = runningPids(*config);
        if (pids.empty()) {
            return "service " + name + " is not running";
        }
        // The processes are stopped one after another, each with its own PoliteStopWait, so three
        // stubborn ones can hold the caller for about 30 s. The first failure ends the loop and
        // leaves the later ones unasked.
        for (const pid_t pid : pids) {
            if (process::stop(pid, PoliteStopWait) == process::StopResult::Failed) {
                return "stop service " + name + ": process " + std::to_string(pid) + " did not end";
            }
        }
        return {};
    }

    std::string install(const ServiceConfig& config) override {
        // record::write replaces the values of an existing key, so the name has to be checked
        // first.
        if (exists(config.name)) {
            return "service " + config.name + " already exists";
        }
        return record::write(config);
    }

    std::string remove(const std::string& name) override { return record::erase(name); }

    std::string setDescription(const std::string& name, const std::string& text) override {
        return record::writeDescription(name, text);
    }

    // Nothing is written to the record here, so the caller learns of the missing support from the
    // error text alone.
    std::string setRestartOnFailure(const std::string& name, int,
                                    std::chrono::milliseconds) override {
        return "restarting service " + name + " after a failure is not supported without systemd";
    }

private:
    // Only the program file is compared, not the arguments, so records that name the same file
    // share their running state. An image path without parts has to return early, since front()
    // needs an element.
    static std::vector<pid_t> runningPids(const ServiceConfig& config) {
        const auto parts = splitImagePath(config.imagePath);
        if (parts.empty()) {
            return {};
        }
        // The service's own program asking about itself is not the service.
        auto pids = process::findByExecutable(parts.front());
        std::erase(pids, process::ownPid());
        return pids;
    }
};

}  // namespace

std::unique_ptr<ServiceManager> makeRecordServiceManager() {
    return std::make_unique<RecordServiceManager>();
}

}  // namespace platform::service
