/*
 * Carries out the part of service control that does not depend on the backend: waiting for a start
 * or stop to finish, deleting a service, splitting image paths and choosing the backend. A wait
 * first sends the request; only an empty answer leads to polling query() until the pending state
 * ends, and the last status decides the result. Nothing is kept between calls: state comes from
 * the ServiceManager, time from the WaitClock.
 */
#include "ServiceControl.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform::service {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Queries while the service stays in pending; the last status seen, std::nullopt when a query
// failed. pause gives the sleep before each query from the last status.
template <typename Pause>
std::optional<Status> waitWhilePending(ServiceManager& manager, const std::string& name,
                                       State pending, const WaitClock& clock, Pause pause) {
    auto status = manager.query(name);
    const auto begun = clock.now();
    auto lastProgress = begun;
    while (status && status->state == pending) {
        clock.sleep(pause(*status));
        const auto next = manager.query(name);
        if (!next) {
            return std::nullopt;
        }
        const auto now = clock.now();
        // Compares with the previous status, so status may be replaced only afterwards. A drop
        // also covers a service that resets its count on arrival: StartPending at 3, then Running
        // at 0, returns Running.
        if (next->checkPoint < status->checkPoint) {
            return next;
        }
        if (next->checkPoint > status->checkPoint) {
            lastProgress = now;
        }
        const bool stalled = next->state == pending && now - lastProgress > next->waitHint;
        status = next;
        // Tested after the sleep and the query, so a wait can overrun the limit by one pause and
        // one query.
        if (stalled || now - begun >= MaxServiceWait) {
            break;
        }
    }
    return status;
}

std::chrono::milliseconds tenthOfHint(const Status& status) {
    // The default hint of 1000 ms gives 100 ms and 30 s gives 3 s; 200 s would give 20 s and is
    // cut to 10 s.
    return std::clamp<std::chrono::milliseconds>(status.waitHint / 10, 100ms, 10s);
}

bool isState(const std::optional<Status>& status, State wanted) {
    return status && status->state == wanted;
}

}  // namespace

std::string recordKeyPath(std::string_view name) {
    return "System\\CurrentControlSet\\Services\\" + std::string(name);
}

std::vector<std::string> splitImagePath(std::string_view imagePath) {
    std::vector<std::string> parts;
    std::string current;
    // inPart, not the length of current, marks a begun part, so "/opt/my app/run" -p "" gives
    // three parts, the last one empty. An unclosed quote runs to the end of the text.
    bool quoted = false, inPart = false;
    for (const char c : imagePath) {
        if (c == '"') {
            quoted = !quoted;
            inPart = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inPart) {
                parts.push_back(std::move(current));
                current.clear();
                inPart = false;
            }
        } else {
            current += c;
            inPart = true;
        }
    }
    if (inPart) {
        parts.push_back(std::move(current));
    }
    return parts;
}

WaitClock WaitClock::real() {
    return {[] { return Clock::now(); },
            [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

bool startAndWait(ServiceManager& manager, const std::string& name, const WaitClock& clock) {
    if (!manager.requestStart(name).empty()) {
        return false;
    }
    return isState(waitWhilePending(manager, name, State::StartPending, clock, tenthOfHint),
                   State::Running);
}

bool stopAndWait(ServiceManager& manager, const std::string& name, const WaitClock& clock) {
    if (!manager.requestStop(name).empty()) {
        return false;
    }
    return isState(waitWhilePending(manager, name, State::StopPending, clock, tenthOfHint),
                   State::Stopped);
}

std::string uninstall(ServiceManager& manager, const std::string& name, const WaitClock& clock) {
    if (!manager.exists(name)) {
        return "service " + name + " does not exist";
    }
    // The record backend refuses to stop a service that is not running, so a refusal must not end
    // the call, or stopped services could not be deleted.
    if (manager.requestStop(name).empty()) {
        const auto status = waitWhilePending(manager, name, State::StopPending, clock,
                                             [](const Status&) { return 1000ms; });
        if (!isState(status, State::Stopped)) {
            return "Service Stop Fail";
        }
    }
    return manager.remove(name);
}

std::unique_ptr<ServiceManager> systemServiceManager() {
    const char* chosen = std::getenv("NEMRIX_SERVICE_BACKEND");
    const std::string backend = chosen != nullptr ? chosen : "";
    std::error_code failure;
    // An empty variable counts as unset; any other text than "systemd" selects the record backend
    // without a look at the folder. The error_code overload turns a failed lookup into false
    // instead of an exception.
    const bool systemd =
        backend == "systemd" ||
        (backend.empty() && std::filesystem::is_directory("/run/systemd/system", failure));
    if (!systemd) {
        return makeRecordServiceManager();
    }
    SystemdLocation location;
    if (const char* folder = std::getenv("NEMRIX_SYSTEMD_UNIT_DIR"); folder && *folder) {
        location.unitFolder = folder;
    }
    if (const char* program = std::getenv("NEMRIX_SYSTEMCTL"); program && *program) {
        location.systemctl = program;
    }
    return makeSystemdServiceManager(location);
}

}  // namespace platform::service
